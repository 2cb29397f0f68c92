#include "hidlib/ReportDescriptor.h"

namespace capmon::hidlib {
namespace {

constexpr std::uint8_t kLongItemPrefix = 0xFE;
// Global item, tag 8 (Report ID), any size.
constexpr std::uint8_t kReportIdMask = 0xFC;
constexpr std::uint8_t kReportIdItem = 0x84;

}  // namespace

bool UsesNumberedReports(std::span<const std::uint8_t> descriptor) {
  std::size_t i = 0;
  while (i < descriptor.size()) {
    const std::uint8_t prefix = descriptor[i];
    if (prefix == kLongItemPrefix) {
      // Long item: prefix, data size, tag, data. Its data may hold any byte,
      // so it has to be stepped over, not scanned.
      if (i + 1 >= descriptor.size()) return false;
      i += 3u + descriptor[i + 1];
      continue;
    }
    if ((prefix & kReportIdMask) == kReportIdItem) return true;
    const std::size_t dataSize = (prefix & 0x3u) == 3u ? 4u : (prefix & 0x3u);
    i += 1u + dataSize;
  }
  return false;
}

}  // namespace capmon::hidlib
