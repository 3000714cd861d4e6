#include "frontend/outputs/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vk {

namespace {

// Units are gathered until this much is waiting, then written in one go.
constexpr size_t kWriteBytes = 64 * 1024;

std::atomic<unsigned> g_temp_count{0};

// A name beside `path` that no other file has: hidden, and telling whose it is.
std::string TempNameBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base + ".part-" + std::to_string(getpid()) + "-" +
         std::to_string(g_temp_count++);
}

}  // namespace

OutputFile::OutputFile(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {
  struct stat st {};
  const bool special = stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
  if (kind_ == Kind::kWhole && !special) {
    for (;;) {
      temp_ = TempNameBeside(path_);
      fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
      temp_.clear();
      throw Error(errno);
    }
    return;
  }
  fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw Error(errno);
  made_regular_ = !special;
}

OutputFile::~OutputFile() {
  Abandon();
}

// As the file is left when nothing more comes: a stream with its whole
// units, a whole file not at all.
void OutputFile::Abandon() {
  if (fd_ < 0) return;
  if (kind_ == Kind::kStream) {
    try {
      Flush();
    } catch (const HostError&) {
    }
  }
  Close();
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

OutputFile::OutputFile(OutputFile&& other) noexcept {
  *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    path_ = std::move(other.path_);
    temp_ = std::move(other.temp_);
    kind_ = other.kind_;
    fd_ = std::exchange(other.fd_, -1);
    made_regular_ = other.made_regular_;
    failed_ = other.failed_;
    written_ = other.written_;
    buffer_ = std::move(other.buffer_);
    unit_end_ = other.unit_end_;
    unit_ends_ = std::move(other.unit_ends_);
    other.temp_.clear();
  }
  return *this;
}

HostError OutputFile::Error(int error) const {
  return HostError{"cannot write " + path_ + ": " + std::strerror(error)};
}

void OutputFile::Append(const void* data, size_t bytes) {
  if (fd_ < 0 || failed_) return;
  buffer_.append(static_cast<const char*>(data), bytes);
  if (kind_ == Kind::kWhole && buffer_.size() >= kWriteBytes) WriteOut(buffer_.size());
}

void OutputFile::Printf(const char* format, ...) {
  if (fd_ < 0 || failed_) return;
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof line) {
    Append(line, static_cast<size_t>(n));
    return;
  }
  std::string longer(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(longer.data(), longer.size(), format, args);
  va_end(args);
  Append(longer.data(), static_cast<size_t>(n));
}

void OutputFile::EndUnit() {
  if (fd_ < 0 || failed_) return;
  unit_end_ = buffer_.size();
  if (kind_ == Kind::kStream) unit_ends_.push_back(unit_end_);
  if (unit_end_ >= kWriteBytes) WriteOut(unit_end_);
}

void OutputFile::AppendUnits(const void* data, size_t unit_bytes, size_t count) {
  if (fd_ < 0 || failed_ || count == 0) return;
  const size_t start = buffer_.size();
  buffer_.append(static_cast<const char*>(data), unit_bytes * count);
  if (kind_ == Kind::kStream)
    for (size_t i = 1; i <= count; ++i) unit_ends_.push_back(start + i * unit_bytes);
  unit_end_ = buffer_.size();
  if (unit_end_ >= kWriteBytes) WriteOut(unit_end_);
}

void OutputFile::Flush() {
  if (fd_ < 0 || failed_) return;
  WriteOut(kind_ == Kind::kStream ? unit_end_ : buffer_.size());
}

// Writes the first `upto` bytes of the buffer. When a write fails, a stream
// is cut back to its last whole unit and a whole file is removed.
void OutputFile::WriteOut(size_t upto) {
  size_t done = 0;
  while (done < upto) {
    const ssize_t n = write(fd_, buffer_.data() + done, upto - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int error = n < 0 ? errno : ENOSPC;
    failed_ = true;
    if (kind_ == Kind::kStream) {
      const auto whole = std::upper_bound(unit_ends_.begin(), unit_ends_.end(), done);
      written_ += whole == unit_ends_.begin() ? 0 : *(whole - 1);
      if (made_regular_ && ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
        // The file stays as the failed write left it: nothing more we can do.
      }
    } else {
      Close();
      if (!temp_.empty()) unlink(temp_.c_str());
      temp_.clear();
    }
    buffer_.clear();
    unit_ends_.clear();
    unit_end_ = 0;
    throw Error(error);
  }
  written_ += upto;
  buffer_.erase(0, upto);
  unit_ends_.clear();
  unit_end_ = 0;
}

void OutputFile::Overwrite(uint64_t offset, const void* data, size_t bytes) {
  if (fd_ < 0) return;
  Flush();
  const ssize_t n = pwrite(fd_, data, bytes, static_cast<off_t>(offset));
  if (n != static_cast<ssize_t>(bytes)) throw Error(n < 0 ? errno : ENOSPC);
}

void OutputFile::Commit() {
  if (fd_ < 0) return;
  Flush();
  const int rc = close(fd_);
  const int error = errno;
  fd_ = -1;
  if (rc != 0) {
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    throw Error(error);
  }
  if (temp_.empty()) return;
  const std::string temp = std::exchange(temp_, "");
  if (rename(temp.c_str(), path_.c_str()) != 0) {
    const int why = errno;
    unlink(temp.c_str());
    throw Error(why);
  }
}

void OutputFile::Discard() {
  if (fd_ < 0) return;
  Close();
  if (!temp_.empty())
    unlink(temp_.c_str());
  else if (made_regular_)
    unlink(path_.c_str());
  temp_.clear();
}

void OutputFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::string ConsoleMirror::Put(char character) {
  std::string out;
  if (carriage_return_ && character != '\n') out += '\r';
  carriage_return_ = character == '\r';
  if (!carriage_return_) out += character;
  return out;
}

void PutConsole(char character) {
  static ConsoleMirror mirror;
  for (const char c : mirror.Put(character))
    if (std::fputc(c, stdout) == EOF)
      throw HostError{std::string("cannot write the standard output: ") + std::strerror(errno)};
  if (character == '\n') FlushConsole();
}

void FlushConsole() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw HostError{std::string("cannot write the standard output: ") + std::strerror(errno)};
}

void HoldStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one; opened the wrong way round, so
    // that using it fails.
    const int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) close(held);
  }
}

}  // namespace vk
