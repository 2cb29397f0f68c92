#pragma once

// Window messages between the HID library, the application window and its
// hooks. Posting works from any thread; sending is for the UI thread.

#include <cstdint>

#include "hid/cUSBInterfaceTypes.h"

namespace capmon {

// Window message numbers the application window knows besides WM_DEVICE_EVENT.
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_NCDESTROY = 0x0082;

// Queues the message for `window` and returns at once. Messages are handled
// on the UI thread in the order they were posted. Returns false, and drops
// the message, when no window has that handle (never had, or is gone).
bool PostMessage(WindowHandle window, std::uint32_t msg, std::uint32_t wParam,
                 std::uint32_t lParam);

// Hands the message to `window` at once and returns its Result. Only the
// thread the window lives on may send; from any other thread, or to an
// unknown handle, nothing happens and the answer is 0.
std::uint32_t SendMessage(WindowHandle window, std::uint32_t msg, std::uint32_t wParam,
                          std::uint32_t lParam);

}  // namespace capmon
