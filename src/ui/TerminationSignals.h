#pragma once

// Ctrl+C, SIGTERM and SIGHUP close the program as closing its window does;
// a second one while it closes ends it at once. The handlers only write a
// byte to a pipe, which the event loop watches.

#include <QObject>
#include <functional>

namespace capmon {

// Installs the handlers; before the window opens, so that a signal that
// comes early waits for the loop. False when that fails (errno tells).
bool InstallTerminationSignals();

// On the UI thread, calls `close` once the first signal has come. Needs the
// Qt application object; the watcher belongs to `parent`.
void WatchTerminationSignals(QObject* parent, std::function<void()> close);

}  // namespace capmon
