#pragma once

// Just enough of the HID report descriptor format to know how reports are
// framed.

#include <cstdint>
#include <span>

namespace capmon::hidlib {

// True when the descriptor has a Report ID item: the device then numbers its
// reports and each one starts with its id.
bool UsesNumberedReports(std::span<const std::uint8_t> descriptor);

}  // namespace capmon::hidlib
