#pragma once

// A scripted stand-in for the HID library: answers from a table of devices
// and records every call with its arguments.

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hid/cUSBInterface.h"

namespace capmon::test {

struct FakeDevice {
  std::uint32_t vendorId = 0;
  std::uint32_t productId = 0;
  // nullopt: the library leaves the buffer untouched for that string.
  std::optional<std::string> productName;
  std::optional<std::string> serialNumber;
  std::optional<std::string> vendorName;
  std::vector<std::vector<std::uint8_t>> reports;  // handed out by Read, oldest first
};

struct Call {
  std::string name;
  std::vector<std::uint32_t> args;
  bool operator==(const Call&) const = default;
};

class FakeUsbInterface : public cUSBInterface {
 public:
  std::map<DeviceHandle, FakeDevice> devices;
  DeviceHandle getHandleAnswer = 0;
  // Some libraries count the size without the terminator: they fill all of
  // it and write no zero when the text is that long.
  bool sizeExcludesTerminator = false;
  std::vector<Call> calls;

  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.name);
    return names;
  }

  LongBool Connect(WindowHandle window) override {
    calls.push_back({"Connect", {window}});
    return kLongTrue;
  }
  std::uint32_t GetVendorID(DeviceHandle d) override {
    calls.push_back({"GetVendorID", {d}});
    auto it = devices.find(d);
    return it == devices.end() ? 0 : it->second.vendorId;
  }
  std::uint32_t GetProductID(DeviceHandle d) override {
    calls.push_back({"GetProductID", {d}});
    auto it = devices.find(d);
    return it == devices.end() ? 0 : it->second.productId;
  }
  DeviceHandle GetHandle(std::uint32_t vid, std::uint32_t pid) override {
    calls.push_back({"GetHandle", {vid, pid}});
    return getHandleAnswer;
  }
  LongBool GetProductName(DeviceHandle d, char* buffer, std::uint32_t size) override {
    return Text("GetProductName", d, buffer, size, &FakeDevice::productName);
  }
  LongBool GetSerialNumber(DeviceHandle d, char* buffer, std::uint32_t size) override {
    return Text("GetSerialNumber", d, buffer, size, &FakeDevice::serialNumber);
  }
  LongBool GetVendorName(DeviceHandle d, char* buffer, std::uint32_t size) override {
    return Text("GetVendorName", d, buffer, size, &FakeDevice::vendorName);
  }
  LongBool SetReadNotify(DeviceHandle d, LongBool enable) override {
    calls.push_back({"SetReadNotify", {d, enable}});
    return kLongTrue;
  }
  LongBool Read(DeviceHandle d, std::uint8_t* buffer, std::uint32_t size) override {
    calls.push_back({"Read", {d, size}});
    auto it = devices.find(d);
    if (it == devices.end() || it->second.reports.empty()) return kLongFalse;
    auto report = it->second.reports.front();
    it->second.reports.erase(it->second.reports.begin());
    // An empty report's data() may be null, which memcpy must never get.
    std::copy_n(report.begin(), std::min<std::size_t>(report.size(), size), buffer);
    return kLongTrue;
  }

 private:
  LongBool Text(const char* name, DeviceHandle d, char* buffer, std::uint32_t size,
                std::optional<std::string> FakeDevice::*field) {
    calls.push_back({name, {d, size}});
    auto it = devices.find(d);
    if (it == devices.end() || !(it->second.*field)) return kLongFalse;
    const std::string& s = *(it->second.*field);
    if (size == 0) return kLongFalse;
    const std::size_t room = sizeExcludesTerminator ? size : size - 1;
    const std::size_t n = std::min<std::size_t>(s.size(), room);
    std::memcpy(buffer, s.data(), n);
    if (n < size) buffer[n] = '\0';
    return kLongTrue;
  }
};

}  // namespace capmon::test
