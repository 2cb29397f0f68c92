#pragma once

// Window handles: 32-bit names for the windows that take posted messages. A
// handle is never 0 and never given out twice in a run, so a message meant
// for a window that is gone can never reach a newer one.

#include <mutex>

#include "hid/cUSBInterfaceTypes.h"

namespace capmon {

class ApplicationWindow;

// Call on the window's thread. The window must call UnregisterWindow before
// it is destroyed (ApplicationWindow does so first thing in its destructor),
// so that no other thread can hold it while it goes.
WindowHandle RegisterWindow(ApplicationWindow* window);
void UnregisterWindow(WindowHandle handle);

// The window with a handle, with the registry locked while this lives, so
// that the window cannot be destroyed meanwhile. Null when there is none.
// Meanwhile nothing may register or unregister windows.
class FoundWindow {
 public:
  explicit FoundWindow(WindowHandle handle);

  ApplicationWindow* Get() const { return m_window; }
  ApplicationWindow* operator->() const { return m_window; }
  explicit operator bool() const { return m_window != nullptr; }

 private:
  std::unique_lock<std::mutex> m_lock;
  ApplicationWindow* m_window = nullptr;
};

}  // namespace capmon
