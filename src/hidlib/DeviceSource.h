#pragma once

// What the HID library needs from the operating system, behind one small
// interface: which devices are attached (now and as they come and go), and a
// way to read one device's input reports. The udev/hidapi source implements it
// for real devices; tests implement it with scripted devices.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace capmon::hidlib {

// Everything known about an attached device without opening it.
struct DeviceInfo {
  // Names the device while it is attached; a remove event carries the same
  // key. For udev this is the hidraw node's sysfs path.
  std::string key;
  // What Open() needs, e.g. /dev/hidraw3.
  std::string path;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  // UTF-8, as the system reports them; empty when the device has none.
  std::string manufacturer;
  std::string product;
  std::string serial;
  // True when the report descriptor declares report ids: then every report
  // already starts with its id. Otherwise the library prepends a 0.
  bool numberedReports = false;
};

// Receives the changes a source sees after Start(). Called from the source's
// own thread, one call at a time, in the order the system reported them.
class DeviceEvents {
 public:
  virtual void OnAdded(const DeviceInfo& device) = 0;
  virtual void OnRemoved(const std::string& key) = 0;

 protected:
  ~DeviceEvents() = default;
};

enum class ReadStatus {
  Report,     // one report was read
  Timeout,    // nothing arrived in time (with no time: nothing is waiting)
  Transient,  // the read failed, but the device is still there: try again
  Gone,       // the device is gone (unplugged); it cannot be read any more
};

struct ReadResult {
  ReadStatus status = ReadStatus::Timeout;
  std::size_t size = 0;  // bytes stored, for a Report
};

// One opened device. Created, used and destroyed on one thread only;
// destroying it closes the device.
class DeviceReader {
 public:
  virtual ~DeviceReader() = default;
  // Waits at most `timeout` (zero: not at all) for the next input report and
  // stores as much of it as fits into `buffer`; the rest of a longer report
  // is dropped. Transient failures (a signal, a passing error) are told
  // apart from a device that is gone, so that only an unplug ends reading.
  virtual ReadResult Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;
};

enum class OpenError {
  None,
  PermissionDenied,  // the device node exists but this user may not open it
  Other,             // gone already, not a hidraw node, ...
};

class DeviceSource {
 public:
  virtual ~DeviceSource() = default;

  // Starts watching and returns the devices attached now; std::nullopt when
  // watching cannot start. Changes after the list was taken go to `events`;
  // a device in the list may be reported again as added, and a remove may
  // name a device that was never reported.
  virtual std::optional<std::vector<DeviceInfo>> Start(DeviceEvents& events) = 0;

  // Stops watching; when it returns, `events` is called no more. Safe to call
  // without Start() and more than once.
  virtual void Stop() = 0;

  // Opens a device for reading. Called on the thread that will use the reader.
  virtual std::unique_ptr<DeviceReader> Open(const DeviceInfo& device, OpenError& error) = 0;
};

}  // namespace capmon::hidlib
