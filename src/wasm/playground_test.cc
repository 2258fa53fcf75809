#include "wasm/playground.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Call {
  int status = -1;
  std::string result;
  std::string problems;
  std::string refusal;
};

Call Format(std::string_view source, int dialect = 0, int firstTab = 5, int indent = 3) {
  Call call;
  call.status = tavlo_format(source.data(), source.size(), dialect, firstTab, indent, 0, 0, 0, 0, 0);
  call.result.assign(tavlo_result_data(), tavlo_result_size());
  call.problems.assign(tavlo_problems_data(), tavlo_problems_size());
  call.refusal.assign(tavlo_refusal_data(), tavlo_refusal_size());
  return call;
}

// The page's result is the filter's: the modules of the suite in their
// dialects give the bytes the filter's fixtures hold, markers included.
TEST(PlaygroundTest, GivesTheFiltersBytesInEachDialect) {
  struct Fixture {
    const char* name;
    int dialect;
  };
  const std::string data = TAVLO_TEST_DATA;
  for (const Fixture f : {Fixture{"BLOCKS", 0}, Fixture{"NUMBERS", 0}, Fixture{"NESTING", 0}, Fixture{"UNIX", 0},
                          Fixture{"LABELS", 0}, Fixture{"QB64DEMO", 1}, Fixture{"QB64LBLS", 1},
                          Fixture{"FBSHAPES", 2}, Fixture{"FBFIELDS", 2}}) {
    SCOPED_TRACE(f.name);
    const std::string source = ReadAll(data + "/" + f.name + ".BAS");
    ASSERT_FALSE(source.empty());
    const Call call = Format(source, f.dialect);
    EXPECT_EQ(call.status, 0);
    EXPECT_EQ(call.result, ReadAll(data + "/" + f.name + ".expected"));
    EXPECT_EQ(call.refusal, "");
  }
}

// The numbers as on the command line: a number below 1 gives the default,
// and a dialect or style out of range is the default one.
TEST(PlaygroundTest, TakesTheSettingsAsTheCommandLineDoes) {
  struct Case {
    int dialect;
    int firstTab;
    int indent;
    const char* expected;
  };
  const std::string_view source = "DO\nx = 1\nLOOP\n";
  for (const Case c : {Case{0, 5, 3, "        DO\n           x = 1\n        LOOP\n"},
                       Case{0, 2, 4, "      DO\n          x = 1\n      LOOP\n"},
                       Case{0, 0, -7, "        DO\n           x = 1\n        LOOP\n"},
                       Case{9, 1, 1, "  DO\n   x = 1\n  LOOP\n"}}) {
    SCOPED_TRACE(testing::Message() << c.dialect << " " << c.firstTab << " " << c.indent);
    const Call call = Format(source, c.dialect, c.firstTab, c.indent);
    EXPECT_EQ(call.status, 0);
    EXPECT_EQ(call.result, c.expected);
  }
  // FreeBASIC's own blocks nest only in its dialect.
  const std::string_view fb = "NAMESPACE n\nx = 1\nEND NAMESPACE\n";
  EXPECT_EQ(Format(fb, 2).result, "        NAMESPACE n\n           x = 1\n        END NAMESPACE\n");
  EXPECT_EQ(Format(fb, 0).result, "        NAMESPACE n\n        x = 1\n        END NAMESPACE\n");
}

// The nesting problems come by line, "LINE: message"; a refused module
// leaves no result and says why; each call forgets the one before.
TEST(PlaygroundTest, TellsTheProblemsAndTheRefusal) {
  Call call = Format("FOR i = 1 TO 2\r\nEND IF\r\n");
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(call.problems, "2: END IF closes FOR, opened at line 1\n");
  EXPECT_NE(call.result.find("END IF\r\n"), std::string::npos);

  call = Format(std::string_view("\xFF\xFEP\0R\0", 6));
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.result, "");
  EXPECT_EQ(call.refusal, "The module is UTF-16 text: save it as UTF-8 or as 8-bit text");

  // A statement wider than BASIC's strings is a run-time error of the line loop.
  call = Format("x = 1\n", 0, 32767, 32767);
  EXPECT_EQ(call.status, 1);
  EXPECT_EQ(call.result, "");
  EXPECT_NE(call.refusal.find(": the module is not re-indented"), std::string::npos) << call.refusal;

  call = Format("x = 1\n");
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(call.result, "        x = 1\n");
  EXPECT_EQ(call.problems, "");
  EXPECT_EQ(call.refusal, "");
}

// Bytes that are not UTF-8 and a Ctrl-Z tail come back as they went in.
TEST(PlaygroundTest, KeepsEveryByte) {
  const std::string source("PRINT \"\x80\xB0\xFF\"\r\n\x1A\x81\0\xFE", 15);
  const Call call = Format(source);
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(call.result, std::string("        PRINT \"\x80\xB0\xFF\"\r\n\x1A\x81\0\xFE", 23));
}

}  // namespace
