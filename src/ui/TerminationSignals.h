#pragma once

// Ctrl+C, SIGTERM and SIGHUP close the program as closing its window does;
// a second one while it closes ends it at once. A thread of its own takes
// the signals and writes a byte to a pipe, which the event loop watches.

#include <QObject>
#include <functional>

namespace capmon {

// Call first, before any other thread exists: they all must inherit the
// blocked signals. A signal that comes before the loop runs waits for it.
// False when that fails (errno tells).
bool InstallTerminationSignals();

// On the UI thread, calls `close` once the first signal has come. Needs the
// Qt application object; the watcher belongs to `parent`.
void WatchTerminationSignals(QObject* parent, std::function<void()> close);

}  // namespace capmon
