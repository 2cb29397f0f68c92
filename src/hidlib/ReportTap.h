#pragma once

// Lets a listener see one kind of device's reports as the library receives
// them, before the window has handled them: what a recording needs to keep
// the time of arrival. Qt-free.

#include <chrono>
#include <cstdint>
#include <span>
#include <string_view>

namespace capmon {

class ReportTap {
 public:
  using Clock = std::chrono::steady_clock;

  // Called on the library's own threads, one call at a time and in the order
  // the library's tables change, some of them with the library's lock held:
  // return quickly and never call back into the library.
  // `product` and `serial` are UTF-8, as the device gave them.
  virtual void OnAttached(std::string_view product, std::string_view serial) = 0;
  // `received`: when the library got the report; `report` starts with the
  // report id (0 for a device without numbered reports).
  virtual void OnReport(Clock::time_point received, std::span<const std::uint8_t> report) = 0;
  virtual void OnDetached() = 0;

 protected:
  ~ReportTap() = default;
};

}  // namespace capmon
