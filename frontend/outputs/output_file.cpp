#include "frontend/outputs/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace vk {

namespace {

// Units are gathered until this much is waiting, then written in one go.
constexpr size_t kWriteBytes = 64 * 1024;

std::atomic<unsigned> g_part_count{0};

std::string Reason(int error) {
  return std::strerror(error);
}

// The folder (with its slash, or empty) and the name of a path.
std::pair<std::string, std::string> Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The file a path names: a symbolic link's own target, so that the link
// stays and the file it names is the one replaced.
std::string Resolved(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

// The process in a part's name after its prefix ("PID-N"), or 0 when the
// rest is not of that form (then it is no part of ours).
pid_t PartWriter(const std::string& rest) {
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return 0;
  for (size_t i = 0; i < rest.size(); ++i)
    if (i != dash && (rest[i] < '0' || rest[i] > '9')) return 0;
  return static_cast<pid_t>(std::strtol(rest.c_str(), nullptr, 10));
}

enum class Writer { kRunning, kGone, kUnknown };

// Whether the writer of the part at `path` still runs, by its lock; a part
// whose writer is gone is removed, under the lock.
Writer ProbePart(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? Writer::kGone : Writer::kUnknown;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? Writer::kRunning : Writer::kUnknown;
  }
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  close(fd);
  return Writer::kGone;
}

// Every part in `dir` whose name begins with `prefix` and goes on as
// `tail_ok` allows: removed when its writer is gone; handed to `running`
// (with its writer's process) when one still runs. This process's own are
// left alone.
template <typename TailOk, typename Running>
void ClearParts(const std::string& dir, const std::string& prefix, TailOk tail_ok,
                Running running) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;  // making the part says why
  std::vector<std::string> found;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        tail_ok(name.substr(prefix.size())))
      found.push_back(name);
  }
  closedir(d);
  for (const std::string& name : found) {
    const pid_t writer = PartWriter(name.substr(prefix.size()));
    if (writer == getpid()) continue;
    if (ProbePart(dir + name) == Writer::kRunning) running(writer);
  }
}

}  // namespace

Part::Part(const std::string& target, Form form, const std::string& said)
    : target_(Resolved(target)), form_(form) {
  const std::string name = said.empty() ? target : said;
  const auto [dir, base] = Split(target_);
  const std::string prefix = "." + base + ".part-";
  ClearParts(
      dir, prefix, [](const std::string& rest) { return PartWriter(rest) != 0; },
      [&](pid_t writer) {
        throw HostError{name + " is being written by another running program (process " +
                        std::to_string(writer) + "); an output takes one run at a time"};
      });
  struct stat earlier {};
  const bool replaces = form_ == Form::kFile && stat(target_.c_str(), &earlier) == 0;
  for (;;) {
    const std::string path =
        dir + prefix + std::to_string(getpid()) + "-" + std::to_string(g_part_count++);
    int fd = -1;
    if (form_ == Form::kFile) {
      fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } else if (mkdir(path.c_str(), 0777) == 0) {
      fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw HostError{"cannot write " + name + ": " + Reason(errno)};
    }
    // Waits only while another run's probe holds it; a probe that came
    // before the lock took the part for a leftover and removed it.
    flock(fd, LOCK_EX);
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_nlink == 0) {
      close(fd);
      continue;
    }
    if (replaces)
      fchmod(fd, earlier.st_mode & 07777);  // the new file as open as the one it replaces
    path_ = path;
    fd_ = fd;
    return;
  }
}

Part::~Part() {
  Remove();
}

Part::Part(Part&& other) noexcept {
  *this = std::move(other);
}

Part& Part::operator=(Part&& other) noexcept {
  if (this != &other) {
    Remove();
    target_ = std::move(other.target_);
    path_ = std::exchange(other.path_, "");
    form_ = other.form_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool Part::Install() {
  if (path_.empty()) return true;
  if (rename(path_.c_str(), target_.c_str()) != 0) return false;
  path_.clear();
  close(fd_);  // the lock goes with the part's name
  fd_ = -1;
  return true;
}

void Part::Remove() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  path_.clear();
  close(fd_);
  fd_ = -1;
}

void RemoveLeftovers(const std::string& dir, const std::string& prefix, const std::string& infix) {
  ClearParts(
      dir, prefix, [&](const std::string& rest) { return rest.find(infix) != std::string::npos; },
      [](pid_t) {});  // a running writer's: its own
}

OutputFile::OutputFile(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {
  if (path_ == kStandardOutputPath) {
    fd_ = STDOUT_FILENO;  // borrowed: never closed here
    return;
  }
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) throw Error(EISDIR);
    fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);  // a pipe or a device, as it is
    if (fd_ < 0) throw Error(errno);
    return;
  }
  part_ = Part(path_, Part::Form::kFile);
  fd_ = part_.fd();
}

OutputFile::~OutputFile() {
  Abandon();
}

// As the file is left when nothing more comes: a stream with its whole
// units in its place (unless it holds nothing past its header), a whole
// file not at all.
void OutputFile::Abandon() {
  if (fd_ < 0) return;
  if (kind_ == Kind::kStream) {
    try {
      Flush();
    } catch (const HostError&) {
    }
    if (part_.made() && written_ > header_bytes_ && part_.Install()) {
      fd_ = -1;
      return;
    }
  }
  Close();
}

OutputFile::OutputFile(OutputFile&& other) noexcept {
  *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    path_ = std::move(other.path_);
    part_ = std::move(other.part_);
    kind_ = other.kind_;
    fd_ = std::exchange(other.fd_, -1);
    failed_ = other.failed_;
    written_ = other.written_;
    header_bytes_ = other.header_bytes_;
    buffer_ = std::move(other.buffer_);
    unit_end_ = other.unit_end_;
    unit_ends_ = std::move(other.unit_ends_);
  }
  return *this;
}

HostError OutputFile::Error(int error) const {
  const std::string name = path_ == kStandardOutputPath ? "the standard output" : path_;
  return HostError{"cannot write " + name + ": " + Reason(error)};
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
  if (kind_ == Kind::kStream) AddUnitRun(unit_end_, unit_end_, 1);
  // In place, each unit goes as it completes: a reader follows it there.
  if (unit_end_ >= kWriteBytes || !part_.made()) WriteOut(unit_end_);
}

void OutputFile::EndHeader() {
  EndUnit();
  header_bytes_ = written_ + unit_end_;
}

void OutputFile::AppendUnits(const void* data, size_t unit_bytes, size_t count) {
  if (fd_ < 0 || failed_ || count == 0) return;
  const size_t start = buffer_.size();
  buffer_.append(static_cast<const char*>(data), unit_bytes * count);
  if (kind_ == Kind::kStream)
    AddUnitRun(start + unit_bytes, start + count * unit_bytes, unit_bytes);
  unit_end_ = buffer_.size();
  if (unit_end_ >= kWriteBytes || !part_.made()) WriteOut(unit_end_);
}

void OutputFile::AddUnitRun(size_t first, size_t last, size_t step) {
  if (!unit_ends_.empty()) {
    UnitRun& run = unit_ends_.back();
    if (run.step == step && run.last + step == first) {
      run.last = last;
      return;
    }
  }
  unit_ends_.push_back({first, last, step});
}

// 0 when no unit ends there.
size_t OutputFile::LastUnitEndAtOrBefore(size_t at) const {
  const auto after = std::upper_bound(unit_ends_.begin(), unit_ends_.end(), at,
                                      [](size_t a, const UnitRun& r) { return a < r.first; });
  if (after == unit_ends_.begin()) return 0;
  const UnitRun& run = *(after - 1);
  return at >= run.last ? run.last : run.first + (at - run.first) / run.step * run.step;
}

void OutputFile::Flush() {
  if (fd_ < 0 || failed_) return;
  WriteOut(kind_ == Kind::kStream ? unit_end_ : buffer_.size());
}

// Writes the first `upto` bytes of the buffer. When a write fails, a stream
// is cut back to its last whole unit and a whole file's part is removed.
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
      written_ += LastUnitEndAtOrBefore(done);
      if (part_.made() && ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
        // The part stays as the failed write left it: nothing more we can do.
      }
    } else {
      Close();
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
  if (n < 0 && errno == ESPIPE && !part_.made()) return;  // a pipe cannot go back
  if (n != static_cast<ssize_t>(bytes)) throw Error(n < 0 ? errno : ENOSPC);
}

void OutputFile::Commit() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const HostError&) {
    Abandon();  // a stream still keeps its whole units
    throw;
  }
  if (!part_.made()) {
    const int rc = fd_ == STDOUT_FILENO ? 0 : close(fd_);
    const int error = errno;
    fd_ = -1;
    if (rc != 0) throw Error(error);
    return;
  }
  fd_ = -1;
  if (!part_.Install()) {
    const int error = errno;
    part_.Remove();
    throw Error(error);
  }
}

void OutputFile::Discard() {
  if (fd_ < 0) return;
  Close();
}

// Lets go of the file: in place, closed; a part, removed.
void OutputFile::Close() {
  if (fd_ < 0) return;
  if (part_.made())
    part_.Remove();
  else if (fd_ != STDOUT_FILENO)
    close(fd_);
  fd_ = -1;
}

std::string ConsoleMirror::Put(char character) {
  std::string out;
  if (carriage_return_ && character != '\n') out += '\r';
  carriage_return_ = character == '\r';
  if (!carriage_return_) out += character;
  return out;
}

namespace {

FILE* g_console = stdout;

HostError ConsoleError() {
  return HostError{std::string("cannot write the standard ") +
                   (g_console == stdout ? "output" : "error") + ": " + Reason(errno)};
}

}  // namespace

void PutConsole(char character) {
  static ConsoleMirror mirror;
  for (const char c : mirror.Put(character))
    if (std::fputc(c, g_console) == EOF) throw ConsoleError();
  if (character == '\n') FlushConsole();
}

void FlushConsole() {
  if (std::fflush(g_console) != 0 || std::ferror(g_console)) throw ConsoleError();
}

void ConsoleToStandardError() {
  std::fflush(stdout);
  g_console = stderr;
}

void HoldStandardStreams() {
  std::signal(SIGPIPE, SIG_IGN);  // write() then fails with EPIPE
  std::signal(SIGXFSZ, SIG_IGN);  // and with EFBIG
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one; opened the wrong way round, so
    // that using it fails.
    const int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) close(held);
  }
}

}  // namespace vk
