#pragma once

// Window handles: 32-bit names for objects that take posted messages. A
// handle is never 0 and never given out twice in a run, so a message meant
// for a window that is gone can never reach a newer one.

#include <QObject>
#include <functional>

#include "hid/cUSBInterfaceTypes.h"

namespace capmon {

// Call on the object's thread. The object must call UnregisterWindow before
// it is destroyed (ApplicationWindow does so first thing in its destructor),
// so that no other thread can hold it while it goes.
WindowHandle RegisterWindow(QObject* window);
void UnregisterWindow(WindowHandle handle);

// Runs `use` on the window with that handle while the registry is locked, so
// the window cannot be destroyed meanwhile. Returns false when there is none.
// `use` must not register or unregister windows.
bool WithWindow(WindowHandle handle, const std::function<void(QObject&)>& use);

}  // namespace capmon
