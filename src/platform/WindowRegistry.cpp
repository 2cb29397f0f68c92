#include "platform/WindowRegistry.h"

#include <QPointer>
#include <unordered_map>

#include "platform/ApplicationWindow.h"

namespace capmon {

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<WindowHandle, QPointer<ApplicationWindow>> windows;
  WindowHandle next = 1;
};

Registry& TheRegistry() {
  // Never destroyed: a library thread may still post while the process
  // exits, and must find an empty registry rather than a destroyed one.
  static auto* registry = new Registry;
  return *registry;
}

}  // namespace

WindowHandle RegisterWindow(ApplicationWindow* window) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  const WindowHandle handle = r.next++;
  r.windows.emplace(handle, window);
  return handle;
}

void UnregisterWindow(WindowHandle handle) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.windows.erase(handle);
}

FoundWindow::FoundWindow(WindowHandle handle) : m_lock(TheRegistry().mutex) {
  const auto& windows = TheRegistry().windows;
  if (const auto it = windows.find(handle); it != windows.end()) m_window = it->second.data();
}

}  // namespace capmon
