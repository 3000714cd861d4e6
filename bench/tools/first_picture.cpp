// Wall-clock time from starting a program to a file appearing in a folder,
// watched with inotify so that nothing slows the program down (no tracer).
//   first_picture DIR NAME PROGRAM ARGS...
// Prints the milliseconds from the spawn to NAME being complete in DIR (made
// and closed, or renamed there), then ends the program.
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: first_picture DIR NAME PROGRAM ARGS...\n");
    return 2;
  }
  const char* dir = argv[1];
  const char* name = argv[2];
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, dir, IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    std::fprintf(stderr, "first_picture: cannot watch %s: %s\n", dir, std::strerror(errno));
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
    std::fprintf(stderr, "first_picture: cannot start %s\n", argv[3]);
    return 2;
  }
  alignas(inotify_event) char buffer[4096];
  double ms = -1;
  while (ms < 0) {
    pollfd p{watch, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;  // 20 s without the file: give up
    const ssize_t n = read(watch, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      if (e->len > 0 && std::strcmp(e->name, name) == 0)
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (ms < 0) {
    std::fprintf(stderr, "first_picture: %s never appeared in %s\n", name, dir);
    return 1;
  }
  std::printf("%.2f\n", ms);
  return 0;
}
