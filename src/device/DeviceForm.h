#pragma once

// What the device link needs of the main window. The form implements it; the
// tests use a recording fake.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace capmon {

inline constexpr std::size_t kInputReportSize = 68;

enum class DeviceLabel { A, B, C };

class DeviceForm {
 public:
  virtual ~DeviceForm() = default;
  // Text is 8-bit (windows-1252); captions are shown as plain text.
  virtual void SetLabelCaption(DeviceLabel label, std::string_view text) = 0;
  virtual std::string LabelCaption(DeviceLabel label) const = 0;
  virtual void AppendMemoLine(std::string_view line) = 0;
  // Appends y to the series at `index` (0..4); its X is the series' count.
  virtual void AppendSeriesValue(int index, double y) = 0;
  // Modal: returns once the user closed the box. Messages keep being
  // dispatched meanwhile, so the handler may be re-entered from here.
  virtual void ShowWarning(std::string_view text) = 0;
  virtual std::span<std::uint8_t, kInputReportSize> InputReportBuffer() = 0;
};

}  // namespace capmon
