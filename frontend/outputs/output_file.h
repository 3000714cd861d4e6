// Every file the program writes goes through an OutputFile, so that a write
// that fails ends the program with one line naming the file and the reason
// (a HostError), and nothing broken is left behind:
//  - a stream (a trace, the sound) is written in place as it grows and holds
//    only whole units (rows, sound frames): when a write fails, what was
//    complete stays and the part of a unit is cut off;
//  - a whole file (a picture, a table) is written under a temporary name in
//    the same folder and renamed onto its own when complete; until then,
//    and after a failure, there is no file of that name.
// A path that names no regular file (/dev/stdout, a pipe) is written in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/hosts/host_error.h"

namespace vk {

class OutputFile {
 public:
  enum class Kind { kStream, kWhole };

  OutputFile() = default;
  // Creates the file (a whole one: its temporary); throws HostError.
  OutputFile(std::string path, Kind kind);
  // A stream keeps its whole units; a whole file never committed goes.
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

  // Adds to the unit being made.
  void Append(const void* data, size_t bytes);
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The unit so far is complete: from here on it is kept whole or not at all.
  void EndUnit();
  // `count` whole units of `unit_bytes` each, as Append and EndUnit for each
  // one would add them.
  void AppendUnits(const void* data, size_t unit_bytes, size_t count);
  // Writes every complete unit; throws HostError.
  void Flush();
  // Overwrites bytes already in the file (a header's sizes); throws HostError.
  void Overwrite(uint64_t offset, const void* data, size_t bytes);
  // Writes what is complete and closes; a whole file takes its name. Throws
  // HostError (and then a whole file is gone).
  void Commit();
  // Closes and removes what was made.
  void Discard();

  // The error for this file and errno's reason.
  HostError Error(int error) const;

 private:
  void Abandon();
  void WriteOut(size_t upto);
  void Close();

  std::string path_, temp_;  // temp_: the name a whole file is made under
  Kind kind_ = Kind::kStream;
  int fd_ = -1;
  bool made_regular_ = false;  // a regular file in place: it may be cut back or removed
  bool failed_ = false;
  uint64_t written_ = 0;
  std::string buffer_;
  size_t unit_end_ = 0;            // where the last complete unit ends in buffer_
  std::vector<size_t> unit_ends_;  // a stream's unit ends in buffer_, for a short write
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

// The standard output as an output like the others: a write that fails
// (closed, a full disk, a reader gone) is a HostError. The show's console
// goes through a ConsoleMirror of its own.
void PutConsole(char character);
void FlushConsole();
// Standard input, output and error that were closed stay taken, so that no
// file the program opens lands on them; writing to them fails as it should.
void HoldStandardStreams();

}  // namespace vk
