#pragma once

/// Marks a function that must be inlined into its caller whatever the
/// compiler's size heuristics say. The scans of a line hand each candidate
/// byte to a visitor lambda; inlined, the reader's state stays in registers
/// across the visits, and a call per byte would cost more than the scan
/// saves. Only the hot scans and their visitors use it.
#if defined(__GNUC__) || defined(__clang__)
#define TAVLO_ALWAYS_INLINE __attribute__((always_inline))
/// Marks a function into which every call it makes is inlined: the loops
/// over a module's lines, whose steps are small functions of other files.
#define TAVLO_FLATTEN __attribute__((flatten))
/// Keeps a rarely taken path out of its caller's hot loop.
#define TAVLO_NOINLINE __attribute__((noinline))
#else
#define TAVLO_ALWAYS_INLINE
#define TAVLO_FLATTEN
#define TAVLO_NOINLINE
#endif
