// The language server with a cut that loses the last digit of a statement's
// code (seams/broken_cut.cc): what the output guard refuses reaches no buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/document_format.h"
#include "lsp_session.h"

namespace tavlo {
namespace {

using nlohmann::json;
using testing_support::kUri;
using testing_support::Session;

TEST(DocumentFormatTest, AFaultOfTheGuardIsNoTextAndAProblem) {
  const DocumentFormat format = FormatDocument("DO\nx = 1\nLOOP\n", FormatSettings{});
  EXPECT_FALSE(format.formatted);
  EXPECT_EQ(format.text, "");
  EXPECT_EQ(format.problems,
            (std::vector<LineProblem>{{2, "TAVLO found a fault in its own output at line 2; the buffer is unchanged"}}));
  EXPECT_EQ(DocumentEdits("DO\nx = 1\nLOOP\n", format), std::vector<LineEdit>{});
}

TEST(LanguageServerTest, AFaultOfTheGuardGivesNoEditAndADiagnostic) {
  Session session;
  session.Open("DO\nx = 1\nLOOP\n");
  session.log.Take();
  EXPECT_EQ(session.Format(), json::array());
  EXPECT_EQ(session.Published()[kUri],
            std::vector<std::string>{"1:0-5 TAVLO found a fault in its own output at line 2; the buffer is unchanged"});
}

}  // namespace
}  // namespace tavlo
