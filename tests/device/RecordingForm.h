#pragma once

// A form that keeps what the device link writes into it, in order.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "device/DeviceForm.h"

namespace capmon::test {

struct SeriesAppend {
  int index;
  double y;
  bool operator==(const SeriesAppend&) const = default;
};

class RecordingForm : public DeviceForm {
 public:
  std::array<std::string, 3> captions{"ALabel", "BLabel", "CLabel"};
  std::vector<std::string> memoLines{"Memo1"};
  std::vector<SeriesAppend> appends;
  std::vector<std::string> warnings;
  std::array<std::uint8_t, kInputReportSize> report{};
  // Runs while the warning is "open", as the modal loop would dispatch.
  std::function<void()> whileWarningOpen;

  void SetLabelCaption(DeviceLabel label, std::string_view text) override {
    captions[static_cast<std::size_t>(label)] = std::string(text);
  }
  std::string LabelCaption(DeviceLabel label) const override {
    return captions[static_cast<std::size_t>(label)];
  }
  void AppendMemoLine(std::string_view line) override { memoLines.emplace_back(line); }
  void AppendSeriesValue(int index, double y) override { appends.push_back({index, y}); }
  void ShowWarning(std::string_view text) override {
    warnings.emplace_back(text);
    if (whileWarningOpen) whileWarningOpen();
  }
  std::span<std::uint8_t, kInputReportSize> InputReportBuffer() override { return report; }
};

}  // namespace capmon::test
