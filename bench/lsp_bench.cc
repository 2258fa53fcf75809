// Times `tavlo --lsp` on one module: the module is opened in a server and
// formatted through it, again and again, and the time from the request to
// its answer (the module re-indented, diffed against the buffer and the
// edits written as JSON) and to the first diagnostics are printed.
//
//   lsp_bench TAVLO MODULE RUNS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lsp_client.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lsp_bench TAVLO MODULE RUNS\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int runs = std::max(1, std::atoi(argv[3]));
  std::vector<double> formatting, diagnostics, reformatting;
  std::size_t edits = 0;
  for (int run = 0; run < runs; ++run) {
    tavlo::testing_support::LspClient client(argv[1]);
    if (!client.AnswerTo(client.Request("initialize", {{"capabilities", json::object()}}))) return 2;
    const std::string uri = "file:///bench/P" + std::to_string(run) + ".BAS";
    Clock::time_point start = Clock::now();
    client.Notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "basic"}, {"version", 1}, {"text", module}}}});
    if (!client.NextDiagnostics()) return 2;
    diagnostics.push_back(MillisecondsSince(start));
    // The first request runs the formatter; a second, on the same text,
    // finds the run's result kept.
    const json request = {{"textDocument", {{"uri", uri}}}, {"options", json::object()}};
    start = Clock::now();
    const auto answer = client.AnswerTo(client.Request("textDocument/formatting", request));
    if (!answer || !(*answer).contains("result")) return 2;
    formatting.push_back(MillisecondsSince(start));
    edits = (*answer)["result"].size();
    client.Notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                             {"contentChanges", {{{"text", module + "x = 1\r\n"}}}}});
    start = Clock::now();
    if (!client.AnswerTo(client.Request("textDocument/formatting", request))) return 2;
    reformatting.push_back(MillisecondsSince(start));
    client.AnswerTo(client.Request("shutdown", nullptr));
    client.Notify("exit", nullptr);
    if (client.Wait() != 0) return 2;
  }
  std::printf("module: %zu bytes; %zu edits\n", module.size(), edits);
  std::printf("open to diagnostics (with the 150 ms quiet): %.1f ms\n", Median(diagnostics));
  std::printf("formatting, the run kept from the diagnostics: %.1f ms\n", Median(formatting));
  std::printf("formatting after a change (a fresh run): %.1f ms\n", Median(reformatting));
  return 0;
}
