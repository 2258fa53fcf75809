#pragma once

#include <cstddef>

extern "C" {

/// Re-indents the `size` bytes at `source` as `tavlo --dialect D - FIRSTTAB
/// INDENT` would: `dialect` is a Dialect's number (qb 0, qb64 1, fb 2),
/// `firstTab` and `indent` below 1 give the defaults, and the layout
/// settings are given as the numbers of Style and KeywordCase and as flags.
/// Returns 0 when the result was made, 1 when the module was refused; the
/// result, its nesting problems and the refusal stay until the next call.
int tavlo_format(const char* source, std::size_t size, int dialect, int firstTab, int indent, int style,
                 int indentWithTabs, int caseIndent, int labelIndent, int keywordCase);

/// The bytes of the last result: exactly what the filter writes.
const char* tavlo_result_data();
std::size_t tavlo_result_size();
/// The nesting problems of the last call, "LINE: message" one a line.
const char* tavlo_problems_data();
std::size_t tavlo_problems_size();
/// Why the last call wrote nothing; empty when it wrote its result.
const char* tavlo_refusal_data();
std::size_t tavlo_refusal_size();

}  // extern "C"
