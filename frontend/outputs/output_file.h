// Every file the program writes goes through an OutputFile, so that a person
// never loses a file they had and a write that fails ends the program with
// one line naming the file and the reason (a HostError):
//  - the file is made under a part, a temporary name beside it
//    (.NAME.part-PID-N, see Part), and takes its name when complete, so the
//    name holds the earlier file untouched or a whole new one; a SIGKILL
//    leaves the earlier file as it was and the part for the next run to
//    remove;
//  - a stream (a trace, the sound) holds only whole units (rows, sound
//    frames): when a write fails the part is cut back to its last whole
//    unit. Closed without Commit (a failure here or elsewhere, a stop) it
//    still takes its name with what is complete, unless it holds nothing
//    past its header: then the earlier file stays;
//  - a whole file (a picture, a table) takes its name only at Commit;
//  - nothing the run did not make is ever removed.
// A path that names no regular file (/dev/stdout, a pipe, a device) is
// written in place, a unit at a time, for a reader that follows it; "-" is
// the standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/hosts/host_error.h"

namespace vk {

// A part: the temporary an output is made under, beside its target
// (DIR/.NAME.part-PID-N, a file or a folder), locked (flock) by its writer
// for as long as the writer has it. The lock tells the next run whether the
// writer of a part it finds is still running: a part whose lock is free is
// a killed run's leftover and is removed; a held one means another program
// is writing that output now, and the output is refused.
class Part {
 public:
  enum class Form { kFile, kFolder };

  Part() = default;
  // Claims `target` for this run: removes the leftovers beside it, throws
  // HostError (one line) when a running program holds a part of it, then
  // makes this run's own, locked. Parts of this process are its own other
  // outputs' and are left alone. `said` names the output in messages (the
  // target when empty).
  Part(const std::string& target, Form form, const std::string& said = "");
  // A part not installed is removed.
  ~Part();
  Part(Part&& other) noexcept;
  Part& operator=(Part&& other) noexcept;
  Part(const Part&) = delete;
  Part& operator=(const Part&) = delete;

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // The descriptor that holds the lock: the file itself, or the folder.
  int fd() const { return fd_; }
  // The part takes the target's name (a file): false, with errno, when it cannot.
  bool Install();
  // Removes the part (and a folder's contents) and lets go of the lock.
  void Remove();

 private:
  std::string target_, path_;
  Form form_ = Form::kFile;
  int fd_ = -1;
};

// Leftovers in `dir` whose names begin with `prefix` and hold `infix` after
// it (the video's folders in the temporary directory), each locked by its
// writer as Part does: those whose writer is gone are removed.
void RemoveLeftovers(const std::string& dir, const std::string& prefix,
                     const std::string& infix = "");

class OutputFile {
 public:
  enum class Kind { kStream, kWhole };

  OutputFile() = default;
  // Claims the target and makes its part (see Part); throws HostError.
  OutputFile(std::string path, Kind kind);
  // A stream takes its name with its whole units (unless it holds nothing
  // past its header); a whole file never committed goes.
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // Bytes in the file, every one of a whole unit, after the last write.
  uint64_t written() const { return written_; }
  bool failed() const { return failed_; }
  // Something past the header is complete (written, or waiting to be).
  bool past_header() const { return written_ + unit_end_ > header_bytes_; }

  // Adds to the unit being made.
  void Append(const void* data, size_t bytes);
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The unit so far is complete: from here on it is kept whole or not at all.
  void EndUnit();
  // EndUnit for the header: a stream with nothing after it is not worth an
  // earlier file's place.
  void EndHeader();
  // `count` whole units of `unit_bytes` each, as Append and EndUnit for each
  // one would add them.
  void AppendUnits(const void* data, size_t unit_bytes, size_t count);
  // Writes every complete unit; throws HostError.
  void Flush();
  // Overwrites bytes already in the file (a header's sizes); throws HostError.
  void Overwrite(uint64_t offset, const void* data, size_t bytes);
  // Writes what is complete, closes, and the file takes its name. Throws
  // HostError (and then the earlier file stays).
  void Commit();
  // Closes and removes the part: the earlier file stays as it was.
  void Discard();
  // Written in place (the standard output, a pipe, a device): no part, and
  // no going back over what was written.
  bool in_place() const { return is_open() && !part_.made(); }

  // The error for this file and errno's reason.
  HostError Error(int error) const;

 private:
  void Abandon();
  void WriteOut(size_t upto);
  void Close();

  std::string path_;  // as the person named it, for the messages
  Part part_;         // none: written in place
  Kind kind_ = Kind::kStream;
  int fd_ = -1;
  bool failed_ = false;
  uint64_t written_ = 0;
  uint64_t header_bytes_ = 0;  // where the header ends in the file
  std::string buffer_;
  size_t unit_end_ = 0;  // where the last complete unit ends in buffer_
  // A stream's unit ends in buffer_, for a short write: runs of ends a
  // fixed step apart (AppendUnits adds one run, not an end for each unit).
  struct UnitRun {
    size_t first, last, step;  // ends first, first + step, ... last
  };
  void AddUnitRun(size_t first, size_t last, size_t step);
  size_t LastUnitEndAtOrBefore(size_t at) const;
  std::vector<UnitRun> unit_ends_;
};

// The console's copy as a terminal or a file on this system wants it: DOS
// ends its lines with \r\n, the copy with \n. A \r waits for the next
// character to tell which it is (a lone one still goes to the line's start).
class ConsoleMirror {
 public:
  // What to write for the next character the show printed.
  std::string Put(char character);

 private:
  bool carriage_return_ = false;
};

// The path that names the standard output as an output's file.
inline constexpr char kStandardOutputPath[] = "-";

// The standard output as an output like the others: a write that fails
// (closed, a full disk, a reader gone) is a HostError. The show's console
// goes through a ConsoleMirror of its own, to the standard output, or to
// the standard error once an output has the standard output
// (ConsoleToStandardError).
void PutConsole(char character);
void FlushConsole();
void ConsoleToStandardError();
// Standard input, output and error that were closed stay taken, so that no
// file the program opens lands on them; writing to them fails as it should.
// A reader gone (SIGPIPE) and a file-size limit (SIGXFSZ) become write
// errors, said like any other, instead of signals that end the program
// without a word.
void HoldStandardStreams();

}  // namespace vk
