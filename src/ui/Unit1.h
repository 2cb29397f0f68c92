#pragma once

// The main window: tool bar, report log, splitter, chart with five series,
// status bar, and the three labels that show the board's strings.

#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "chart/TChart.h"
#include "chart/TFastLineSeries.h"
#include "device/DeviceEventHandler.h"
#include "device/DeviceForm.h"
#include "hid/cUSBInterface.h"
#include "platform/TMessage.h"
#include "ui/FramePacer.h"
#include "ui/TImageList.h"
#include "ui/TMemo.h"
#include "ui/TSplitter.h"
#include "ui/TStatusBar.h"

namespace capmon {

class TForm1 : public QWidget, public DeviceForm {
 public:
  // Creates every component with its settings, then runs FormCreate.
  explicit TForm1(cUSBInterface& library, QWidget* parent = nullptr);
  ~TForm1() override;

  // Components, owned by the form (Qt parent or unique_ptr).
  std::unique_ptr<TImageList> ImageList1;
  QWidget* ToolBar1 = nullptr;
  QToolButton* Clear = nullptr;
  TMemo* Memo1 = nullptr;
  TSplitter* Splitter1 = nullptr;
  TChart* Chart1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  QLabel* ALabel = nullptr;
  QLabel* BLabel = nullptr;
  QLabel* CLabel = nullptr;
  TFastLineSeries* Series1 = nullptr;
  TFastLineSeries* Series2 = nullptr;
  TFastLineSeries* Series3 = nullptr;
  TFastLineSeries* Series4 = nullptr;
  QToolButton* ToolButton2 = nullptr;
  QToolButton* ToolButton3 = nullptr;
  TFastLineSeries* Series5 = nullptr;

  // Filled from byte 0 by the library's Read; zero until the first report.
  std::array<std::uint8_t, kInputReportSize> InputReport{};

  void ClearClick(QObject* Sender);
  void FormCreate(QObject* Sender);
  bool HidEventHook(TMessage& Message) { return m_deviceEvents.Handle(Message); }

  // What the device link writes into the window.
  void SetLabelCaption(DeviceLabel label, std::string_view text) override;
  std::string LabelCaption(DeviceLabel label) const override;
  void AppendMemoLine(std::string_view line) override;
  void AppendSeriesValue(int index, double y) override;
  void ShowWarning(std::string_view text) override;
  std::span<std::uint8_t, kInputReportSize> InputReportBuffer() override { return InputReport; }

  // As the splitter sets it; 30 or less closes the memo.
  void SetMemoWidth(int width);

  // Where report lines go: the memo, unless a benchmark measures the rest of
  // the program without it (null drops them).
  void SetReportLog(TMemo* log) { m_reportLog = log; }

  // Paints the window once per screen refresh, whatever the report rate.
  FramePacer& Frames() { return *m_frames; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateComponents();
  QToolButton* AddToolButton(const QString& caption, int picture, int left);
  QLabel* AddLabel(const QString& caption, int top);
  // Places the aligned controls: top, bottom, left (memo, then splitter),
  // then the chart in what is left once it is aligned to the client area.
  void AlignControls();

  cUSBInterface& m_library;
  DeviceEventHandler m_deviceEvents{m_library, *this};
  // The 8-bit captions as set: reading one back gives exactly those bytes.
  std::array<std::string, 3> m_captions{"ALabel", "BLabel", "CLabel"};
  FramePacer* m_frames = new FramePacer(*this);
  TMemo* m_reportLog = nullptr;
  int m_memoWidth = 185;
  bool m_chartAligned = false;
};

}  // namespace capmon
