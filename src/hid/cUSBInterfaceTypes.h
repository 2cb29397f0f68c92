#pragma once

// Types and constants shared by the HID access library and the program.
// Every value the library passes is 32 bits wide.

#include <cstdint>

namespace capmon {

// Names one attached device for the life of the run.
using DeviceHandle = std::uint32_t;
// Names a window that receives posted messages.
using WindowHandle = std::uint32_t;
// The library's 32-bit boolean: true is passed with all bits set.
using LongBool = std::uint32_t;
inline constexpr LongBool kLongTrue = 0xFFFFFFFFu;
inline constexpr LongBool kLongFalse = 0;

inline constexpr std::uint32_t WM_APP = 0x8000;
inline constexpr std::uint32_t WM_DEVICE_EVENT = WM_APP + 200;  // 0x80C8

// Event codes carried in WParam of WM_DEVICE_EVENT; LParam holds the device.
inline constexpr std::uint32_t HID_ATTACHED = 1;
inline constexpr std::uint32_t HID_DETACHED = 2;
inline constexpr std::uint32_t HID_CHANGED = 3;
inline constexpr std::uint32_t HID_DATA_READY = 4;

}  // namespace capmon
