#pragma once

// How code without a window system posts a message: the HID library and the
// simulated board get one of these and call it from their own threads.

#include <cstdint>
#include <functional>

#include "hid/cUSBInterfaceTypes.h"

namespace capmon {

// Queues the message for `window` and returns at once; callable from any
// thread. Returns false when no window has that handle (the message is
// dropped).
using PostMessageFn = std::function<bool(WindowHandle window, std::uint32_t msg,
                                         std::uint32_t wParam, std::uint32_t lParam)>;

}  // namespace capmon
