#pragma once

// The HID access library as the program sees it: nine functions. The real
// library on hidapi, the simulated board and the test fakes implement it.

#include <cstdint>

#include "hid/cUSBInterfaceTypes.h"

namespace capmon {

class cUSBInterface {
 public:
  virtual ~cUSBInterface() = default;

  // From now on WM_DEVICE_EVENT messages are posted to `window`. Devices that
  // are already attached are announced with HID_ATTACHED, then HID_CHANGED.
  virtual LongBool Connect(WindowHandle window) = 0;

  // Ids of a device; they keep answering for a handle whose device has been
  // detached. An unknown handle answers 0.
  virtual std::uint32_t GetVendorID(DeviceHandle device) = 0;
  virtual std::uint32_t GetProductID(DeviceHandle device) = 0;

  // The first attached device with these ids, 0 when there is none.
  virtual DeviceHandle GetHandle(std::uint32_t vendorId, std::uint32_t productId) = 0;

  // Write at most size-1 bytes of 8-bit text and a terminating zero byte into
  // `buffer`. With size 0 nothing is written. On failure the buffer may be left
  // as it was.
  virtual LongBool GetProductName(DeviceHandle device, char* buffer, std::uint32_t size) = 0;
  virtual LongBool GetSerialNumber(DeviceHandle device, char* buffer, std::uint32_t size) = 0;
  virtual LongBool GetVendorName(DeviceHandle device, char* buffer, std::uint32_t size) = 0;

  // While enabled, every input report of `device` is queued and announced with
  // HID_DATA_READY.
  virtual LongBool SetReadNotify(DeviceHandle device, LongBool enable) = 0;

  // Copies the oldest queued report, report id first, into `buffer`: at most
  // `size` bytes, so a longer report is cut. With nothing queued the buffer is
  // left as it was.
  virtual LongBool Read(DeviceHandle device, std::uint8_t* buffer, std::uint32_t size) = 0;
};

}  // namespace capmon
