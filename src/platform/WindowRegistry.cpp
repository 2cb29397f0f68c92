#include "platform/WindowRegistry.h"

#include <QPointer>
#include <mutex>
#include <unordered_map>

namespace capmon {

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<WindowHandle, QPointer<QObject>> windows;
  WindowHandle next = 1;
};

Registry& TheRegistry() {
  // Never destroyed: a library thread may still post while the process
  // exits, and must find an empty registry rather than a destroyed one.
  static auto* registry = new Registry;
  return *registry;
}

}  // namespace

WindowHandle RegisterWindow(QObject* window) {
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

bool WithWindow(WindowHandle handle, const std::function<void(QObject&)>& use) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  const auto it = r.windows.find(handle);
  if (it == r.windows.end() || it->second.isNull()) return false;
  use(*it->second);
  return true;
}

}  // namespace capmon
