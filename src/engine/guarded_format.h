#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/guarded_end.h"
#include "engine/line_loop.h"
#include "engine/line_reader.h"
#include "engine/module_bytes.h"
#include "platform/file_system.h"
#include "text/byte_copy.h"

namespace tavlo {

/// Collects the lines of a module as its work file would hold them, each
/// with the module's own line end (LF or CR LF, as `reader` found it), and
/// the bytes after its Ctrl-Z as they are.
class ModuleTextSink : public LineSink {
 public:
  ModuleTextSink(std::string& out, const LineReader& reader) : out_(out), reader_(reader) {}
  void WriteLine(std::string_view text) override;
  void WriteTail(std::string_view tail) override { out_.append(tail); }

 private:
  std::string& out_;
  const LineReader& reader_;
};

/// The same into blocks of bytes: each line is built where it is kept.
class ModuleBytesSink : public LineSink {
 public:
  ModuleBytesSink(ModuleBytes& out, const LineReader& reader) : out_(out), reader_(reader) {}
  void WriteLine(std::string_view text) override;
  void WriteLaidOut(std::size_t before, std::string_view code, std::size_t after,
                    std::string_view comment) override {
    const bool lf = reader_.lineEnds() == LineEnds::Lf;
    const std::size_t size = before + code.size() + after + comment.size();
    char* const p = PutLaidOut(out_.Room(size + kWriteSlack), before, code, after, comment);
    // The line end in two stores: CR LF, or a LF and a byte of the room
    // behind it, which the next line writes over.
    p[0] = lf ? '\n' : '\r';
    p[1] = '\n';
    out_.Commit(size + (lf ? 1 : 2));
  }
  void WriteTail(std::string_view tail) override { out_.Append(tail); }

 private:
  ModuleBytes& out_;
  const LineReader& reader_;
};

/// Re-indents the module that `input` holds into `out`, exactly the bytes of
/// its work file, with every line checked by the output guard. Run-time
/// errors are thrown; a break recorded by `breakTrap` ends it early. A
/// module that begins with a UTF-16 byte order mark is not formatted:
/// `utf16` is set and `out` stays empty.
/// `observer`, when set, hears how each statement moves the nesting.
GuardedEnd FormatGuarded(InputFile& input, const FormatSettings& settings, Speaker& speaker,
                         const BreakTrap& breakTrap, std::string& out,
                         NestingObserver* observer = nullptr);

/// The same into `out`.
GuardedEnd FormatGuarded(InputFile& input, const FormatSettings& settings, Speaker& speaker,
                         const BreakTrap& breakTrap, ModuleBytes& out,
                         NestingObserver* observer = nullptr);

}  // namespace tavlo
