#include "ui/TerminationSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

namespace capmon {
namespace {

int g_pipe[2] = {-1, -1};

sigset_t TerminationSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signo : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signo);
  return set;
}

// The signals are blocked in every thread and taken here with sigwait, so no
// other thread's system call is ever cut short by one (a reader's poll would
// fail, and its device count as gone), and nothing runs in a signal handler.
void WaitForSignals(sigset_t set) {
  bool first = true;
  for (;;) {
    int signo = 0;
    if (::sigwait(&set, &signo) != 0) continue;
    if (first) {
      first = false;
      const char byte = 1;
      [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
      continue;
    }
    // The second one: end now, the way the signal ends a program that does
    // not catch it.
    std::signal(signo, SIG_DFL);
    ::kill(::getpid(), signo);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signo);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  }
}

}  // namespace

bool InstallTerminationSignals() {
  if (g_pipe[0] >= 0) return true;
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // Threads made from now on start with the signals blocked too.
  const sigset_t set = TerminationSet();
  if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
    errno = error;
    return false;
  }
  try {
    std::thread(WaitForSignals, set).detach();
  } catch (const std::system_error& e) {
    errno = e.code().value();
    return false;
  }
  return true;
}

void WatchTerminationSignals(QObject* parent, std::function<void()> close) {
  if (g_pipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [notifier, close = std::move(close)] {
                     char bytes[16];
                     while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
                     }
                     notifier->setEnabled(false);
                     close();
                   });
}

}  // namespace capmon
