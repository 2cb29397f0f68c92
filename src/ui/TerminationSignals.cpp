#include "ui/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace capmon {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used in a signal handler");

void OnSignal(int signo) {
  const int saved = errno;
  if (g_signalled.exchange(true)) {
    // The second: end now, the way the signal ends a program that does not
    // catch it (it is blocked until the handler returns).
    std::signal(signo, SIG_DFL);
    std::raise(signo);
  } else {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

bool InstallTerminationSignals() {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // The other threads' system calls go on as if nothing had happened.
  action.sa_flags = SA_RESTART;
  for (const int signo : kSignals) {
    if (::sigaction(signo, &action, nullptr) != 0) return false;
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
