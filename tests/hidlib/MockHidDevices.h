#pragma once

// Fake USB HID devices that the real libudev and hidapi see, built with
// umockdev: each device is a USB device, its interface, a hid device and a
// hidraw node. The node is a PTY, so every write is one report as long as the
// reader takes it before the next write.

#include <glib.h>
#include <umockdev.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace capmon::test {

struct MockDevice {
  std::string port;     // the USB port, e.g. "1-1"; names the device in sysfs
  unsigned hidraw = 0;  // the node is /dev/hidraw<hidraw>
  std::uint16_t vendorId = 0x0CBC;
  std::uint16_t productId = 0x0123;
  std::string manufacturer = "Glimmerton";
  std::string product = "Glimmerton Cap. Sensor";
  std::string serial = "0001";
  std::vector<std::uint8_t> descriptor;  // the report descriptor

  std::string Node() const { return "/dev/hidraw" + std::to_string(hidraw); }
  std::string UsbPath() const;
  std::string HidPath() const;
  std::string HidrawPath() const;  // sysfs path as udev reports it
};

// A vendor-defined device with one 64-byte input and one 64-byte output report,
// without report ids, as the board has.
std::vector<std::uint8_t> UnnumberedDescriptor();
// The same with report id 1.
std::vector<std::uint8_t> NumberedDescriptor();

class MockHidDevices {
 public:
  // Fails the test (fatally, in the constructor's caller) when the process
  // does not run under umockdev-wrapper.
  MockHidDevices();
  ~MockHidDevices();
  MockHidDevices(const MockHidDevices&) = delete;
  MockHidDevices& operator=(const MockHidDevices&) = delete;

  bool Ready() const { return m_testbed != nullptr; }

  // Adds the device's nodes; udev announces it as added.
  void Plug(const MockDevice& device);
  // One input report, sent by the device.
  void Send(const MockDevice& device, std::span<const std::uint8_t> report);
  // udev's remove event for the device's hidraw node.
  void SendRemoveEvent(const MockDevice& device);
  void SendAddEvent(const MockDevice& device);
  // The device end of the node goes away: reads of an open node fail.
  void BreakNode(const MockDevice& device);
  // The node file itself disappears (opening it fails); sysfs stays.
  void DeleteNode(const MockDevice& device);

 private:
  UMockdevTestbed* m_testbed = nullptr;
};

}  // namespace capmon::test
