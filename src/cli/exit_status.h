#pragma once

namespace tavlo {

/// Exit statuses of a run.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusWouldChange = 1;
inline constexpr int kStatusError = 2;
inline constexpr int kStatusBreak = 130;

}  // namespace tavlo
