// The stop signals in a child process of its own: what each leaves of the status.
#include "host/session/stop_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

// How a child that runs `body` and exits with its answer ended.
int Waited(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int waited = 0;
  ::waitpid(child, &waited, 0);
  return waited;
}

TEST(StopSignals, ASignalAtAnyMomentGivesItsStatusAndIgnoredOnesStayIgnored) {
  struct Case {
    const char* what;
    std::function<int()> body;
    int status;
  } cases[] = {
      {"after the show ended well",
       [] {
         host::CatchStopSignals();
         std::raise(SIGHUP);
         return host::ExitStatus(0);
       },
       128 + SIGHUP},
      {"after a failure message",
       [] {
         host::CatchStopSignals();
         std::raise(SIGUSR2);
         return host::ExitStatus(1);
       },
       128 + SIGUSR2},
      {"the first of two",
       [] {
         host::CatchStopSignals();
         std::raise(SIGALRM);
         std::raise(SIGTERM);
         return host::ExitStatus(0);
       },
       128 + SIGALRM},
      {"a fault's signal sent by a process",
       [] {
         host::CatchStopSignals();
         std::raise(SIGSEGV);
         return host::ExitStatus(0);
       },
       128 + SIGSEGV},
      {"one that defaults to the end of the process, less known",
       [] {
         host::CatchStopSignals();
         std::raise(SIGPWR);
         return host::ExitStatus(0);
       },
       128 + SIGPWR},
      {"held for the next runtime, then heard there",
       [] {
         host::CatchStopSignals();
         host::HoldStopSignals();
         std::raise(SIGUSR1);
         sigset_t pending;
         sigpending(&pending);
         if (host::StopSignal() != 0 || !sigismember(&pending, SIGUSR1)) return 1;
         host::CatchStopSignals();
         return host::ExitStatus(0);
       },
       128 + SIGUSR1},
      {"a closed pipe",
       [] {
         host::CatchStopSignals();
         std::raise(SIGPIPE);
         return host::ExitStatus(0);
       },
       0},
      {"ignored from the start",
       [] {
         std::signal(SIGHUP, SIG_IGN);
         host::CatchStopSignals();
         std::raise(SIGHUP);
         return host::ExitStatus(0);
       },
       0},
  };
  for (const auto& c : cases) {
    int waited = Waited(c.body);
    ASSERT_TRUE(WIFEXITED(waited)) << c.what;
    EXPECT_EQ(WEXITSTATUS(waited), c.status) << c.what;
  }
}

// After the last look at the signals, one still ends the process: by itself.
TEST(StopSignals, AfterTheLastLookTheDefaultActionEndsTheProcess) {
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGXFSZ}) {
    int waited = Waited([signal] {
      host::CatchStopSignals();
      host::StopCatchingSignals();
      std::raise(signal);
      return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(waited)) << strsignal(signal);
    EXPECT_EQ(WTERMSIG(waited), signal);
  }
}

// A fault the kernel raises cannot be run past: it keeps its default.
TEST(StopSignals, AFaultTheKernelRaisesEndsTheProcessByItsDefault) {
  int waited = Waited([] {
    host::CatchStopSignals();
    *static_cast<volatile int*>(nullptr) = 1;
    return 0;
  });
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer keeps the fault's handler for itself, reports it and exits.
  EXPECT_TRUE(WIFEXITED(waited) && WEXITSTATUS(waited) != 0 && WEXITSTATUS(waited) != 128 + SIGSEGV);
#else
  ASSERT_TRUE(WIFSIGNALED(waited));
  EXPECT_EQ(WTERMSIG(waited), SIGSEGV);
#endif
}

}  // namespace
