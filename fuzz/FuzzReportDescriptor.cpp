// Any bytes as a report descriptor: the scan for report ids must stay
// inside them, whatever item sizes they claim.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "hidlib/ReportDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the input's size, so that a read past it is caught
  // also for the empty input.
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
  std::copy_n(data, size, copy.get());
  (void)capmon::hidlib::UsesNumberedReports(std::span(copy.get(), size));
  return 0;
}
