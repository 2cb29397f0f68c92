#pragma once

// The board for programs that drive the report path alone: it attaches at
// once, has no strings, and leaves Read to the program.

#include "device/BoardIdentity.h"
#include "hid/cUSBInterface.h"

namespace capmon::test {

class SilentBoard : public cUSBInterface {
 public:
  LongBool Connect(WindowHandle) override { return kLongTrue; }
  std::uint32_t GetVendorID(DeviceHandle) override { return BOARD_VENDOR_ID; }
  std::uint32_t GetProductID(DeviceHandle) override { return BOARD_PRODUCT_ID; }
  DeviceHandle GetHandle(std::uint32_t, std::uint32_t) override { return 1; }
  LongBool GetProductName(DeviceHandle, char*, std::uint32_t) override { return kLongFalse; }
  LongBool GetSerialNumber(DeviceHandle, char*, std::uint32_t) override { return kLongFalse; }
  LongBool GetVendorName(DeviceHandle, char*, std::uint32_t) override { return kLongFalse; }
  LongBool SetReadNotify(DeviceHandle, LongBool) override { return kLongTrue; }
};

}  // namespace capmon::test
