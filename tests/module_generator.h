#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/layout.h"

namespace tavlo::testing_support {

/// A module made from a seed, with what re-indenting it must give. Its
/// structure is known as it is built, so the expected work file is written
/// from the layout table (spaces per kind and level, comments at the next
/// 16-column stop, labels and lone comments in column 1, line numbers on
/// lines of their own), not by reading the source back.
struct GeneratedModule {
  std::string source;    ///< the bytes of NAME.BAS
  std::string expected;  ///< the work file, to the byte, with what follows a Ctrl-Z
  /// The source less blanks, colons, line ends, NUL bytes, the leading zeros
  /// of its line numbers and everything after a Ctrl-Z: the bytes that
  /// re-indenting must keep, in order.
  std::string essence;
  /// How each line of the source moves the nesting: +1 for each block it
  /// opens, minus the blocks it closes.
  std::vector<int> lineChanges;
};

/// How a module ends.
enum class ModuleEnd {
  Closed,          ///< every block closed
  OpenLastAlone,   ///< blocks left open, the last line a single statement
  OpenLastOfMany,  ///< blocks left open, the last line several statements
};

/// Which line ends a module may have.
enum class Endings {
  Any,   ///< CR LF, LF, lone CR or a mix; maybe no last line end; maybe a Ctrl-Z and rubbish
  CrLf,  ///< CR LF after every line, nothing after the last
  /// LF, CR LF or a lone CR after each line, at random, and a lone CR or LF
  /// now and then anywhere in a line (at its end too) or at the module's
  /// end: bytes that may end lines, or be bytes of them, as the module's
  /// line ends decide. The expected work file is not known (`expected` is
  /// empty), nor are the lines' changes of level: such a module is for
  /// what holds whatever its lines are (nothing lost, a second run the same).
  Mixed,
};

/// Builds a module of about `statements` statements from `seed`: nested
/// blocks of every kind (FOR with NEXT lists, DO, WHILE, block IF with
/// ELSEIF and ELSE, SELECT CASE, SUB, FUNCTION, DEF FN, TYPE) in upper,
/// lower and mixed case, plain statements, labels, line numbers (some with
/// leading zeros), strings and comments holding colons, apostrophes, quotes
/// and REM, lone comments, blank lines, TABs and trailing blanks, several
/// statements to a line, lines ending in a colon, a stray block end or two,
/// NUL bytes, and line ends of CR LF, LF, lone CR or a mix, with or without
/// a last line end and with or without a Ctrl-Z and rubbish after it (or,
/// with Endings::Mixed, line end bytes anywhere). In
/// the QB64 and FreeBASIC dialects (settings.dialect) their own blocks are
/// among them: preprocessor branches, DECLARE LIBRARY, ENDIF, SCOPE, WITH,
/// ENUM, ASM, macros, TYPEs of bit fields with a UNION and a TYPE with no
/// name inside, and the rest.
GeneratedModule GenerateModule(std::uint32_t seed, const FormatSettings& settings, std::size_t statements,
                               ModuleEnd end, Endings endings = Endings::Any);

}  // namespace tavlo::testing_support
