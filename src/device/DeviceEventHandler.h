#pragma once

// Reacts to WM_DEVICE_EVENT: recognises the board, shows its strings, arms
// read notification and turns every report into a log line and five points.
// Keeps nothing between calls, so it may be re-entered from the modal warning.

#include <cstddef>
#include <cstdint>

#include "device/DeviceForm.h"
#include "hid/cUSBInterface.h"
#include "platform/TMessage.h"

namespace capmon {

// The board's strings are read into a buffer of kTextBufferSize bytes; the
// library is told one byte less, so the last byte stays zero whatever it
// writes.
inline constexpr std::size_t kTextBufferSize = 256;
inline constexpr std::uint32_t kTextSizeGiven = kTextBufferSize - 1;

class DeviceEventHandler {
 public:
  DeviceEventHandler(cUSBInterface& library, DeviceForm& form) : m_library(library), m_form(form) {}

  // True when the message is a device event with a known code (handled,
  // whether or not the device is the board). Never writes msg.Result.
  bool Handle(TMessage& msg);

 private:
  bool IsBoard(DeviceHandle device);
  void OnAttached(DeviceHandle device);
  void OnDetached(DeviceHandle device);
  void OnChanged();
  void OnDataReady(DeviceHandle device);

  cUSBInterface& m_library;
  DeviceForm& m_form;
};

}  // namespace capmon
