#pragma once

// Real devices: libudev tells which hidraw nodes exist and when they come and
// go; hidapi (hidraw backend) opens and reads them. Names, serial numbers and
// report framing come from sysfs through udev, so nothing has to be opened to
// describe a device.

#include <thread>

#include "hidlib/DeviceSource.h"

struct udev;
struct udev_monitor;
struct udev_device;

namespace capmon::hidlib {

class UdevHidSource final : public DeviceSource {
 public:
  UdevHidSource() = default;
  ~UdevHidSource() override;

  UdevHidSource(const UdevHidSource&) = delete;
  UdevHidSource& operator=(const UdevHidSource&) = delete;

  // Listens for udev's events on hidraw nodes, then lists the nodes present;
  // events that arrive meanwhile wait in the monitor's socket, so none is
  // lost between the two. Call once.
  std::optional<std::vector<DeviceInfo>> Start(DeviceEvents& events) override;
  void Stop() override;
  std::unique_ptr<DeviceReader> Open(const DeviceInfo& device, OpenError& error) override;

  // What is known about one hidraw node; std::nullopt when its ids cannot be
  // read (the node went away before it could be looked at).
  static std::optional<DeviceInfo> Describe(udev_device* hidraw);

 private:
  void Watch();
  void Drain();
  void Release();

  udev* m_udev = nullptr;
  udev_monitor* m_monitor = nullptr;
  int m_wake = -1;  // eventfd that ends Watch()
  DeviceEvents* m_events = nullptr;
  std::thread m_thread;
};

}  // namespace capmon::hidlib
