// A program a test runs beside itself: started through the shell with its
// output in files, waited for until something holds or it has ended, and
// never left behind. Nothing here assumes how fast the machine is: waits
// end on what the program does (it wrote something, it exited); the only
// time limit is a generous one against a program that hangs, and it fails
// the test rather than skipping it.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/run_files.h"

namespace vk_test {

// Long enough for the slowest build (the sanitizers) on a busy machine; a
// program still running after it is taken to hang.
inline constexpr std::chrono::seconds kHangLimit{600};

class Program {
 public:
  struct Setup {
    std::vector<std::pair<std::string, std::string>> env;  // set for the program
    rlim_t file_limit = 0;  // the largest file it may write (0: no limit)
    std::string stdin_path = "/dev/null";
  };

  // Runs `command` (a shell command line, run with exec) with its standard
  // output in `out` and its errors in `err`.
  Program(const std::string& command, std::string out, std::string err, const Setup& setup)
      : out_(std::move(out)), err_(std::move(err)) {
    const std::string line =
        "exec " + command + " <" + setup.stdin_path + " >" + out_ + " 2>" + err_;
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);                     // a group of its own, to end it with all it started
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // and it goes if the test dies
      for (const auto& [name, value] : setup.env) setenv(name.c_str(), value.c_str(), 1);
      if (setup.file_limit) {
        // SIGXFSZ as a shell leaves it: the program itself must make a
        // write past the limit an error it says.
        const rlimit limit{setup.file_limit, setup.file_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ > 0) setpgid(pid_, pid_);  // either side may get there first
  }
  Program(const std::string& command, std::string out, std::string err)
      : Program(command, std::move(out), std::move(err), Setup{}) {}

  // A program the test did not see end is killed, with everything it started.
  ~Program() {
    if (pid_ > 0 && !ended_) {
      kill(-pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }

  // True while the program runs; once it has ended, its status is kept.
  bool Running() {
    if (ended_ || pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    Ended(status);
    return false;
  }

  // Waits until `ready` holds (true) or the program has ended without it
  // (false, and the test fails saying so). Checks about every 10 ms.
  bool WaitUntil(const std::function<bool()>& ready, const char* what) {
    const auto give_up = std::chrono::steady_clock::now() + kHangLimit;
    for (;;) {
      if (ready()) return true;
      if (!Running()) {
        if (ready()) return true;  // it finished the thing as it ended
        ADD_FAILURE() << "the program ended (status " << status_ << ") before " << what
                      << "; it said: " << err();
        return false;
      }
      if (std::chrono::steady_clock::now() > give_up) {
        Kill();
        ADD_FAILURE() << "the program hung before " << what << "; it said: " << err();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Waits for the program to end; its exit status, or -1 if a signal ended
  // it. One that hangs is killed and fails the test.
  int Wait() {
    const auto give_up = std::chrono::steady_clock::now() + kHangLimit;
    while (Running()) {
      if (std::chrono::steady_clock::now() > give_up) {
        Kill();
        ADD_FAILURE() << "the program hung; it said: " << err();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
  }

  void Signal(int signal) {
    if (Running()) kill(pid_, signal);
  }

  std::string out() const { return ReadAll(out_); }
  std::string err() const { return ReadAll(err_); }
  int status() const { return status_; }

 private:
  void Ended(int status) {
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    Ended(status);
  }

  std::string out_, err_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

}  // namespace vk_test
