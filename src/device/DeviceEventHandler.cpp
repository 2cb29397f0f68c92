#include "device/DeviceEventHandler.h"

#include <array>
#include <cstring>
#include <string_view>

#include "device/BoardIdentity.h"
#include "device/ReportDecoder.h"

namespace capmon {

namespace {

std::string_view TextOf(const std::array<char, kTextBufferSize>& buffer) {
  return {buffer.data(), strnlen(buffer.data(), kTextSizeGiven)};
}

}  // namespace

bool DeviceEventHandler::Handle(TMessage& msg) {
  // Decide on the number first: during teardown the hook is still offered
  // messages after the form is gone.
  if (msg.Msg != WM_DEVICE_EVENT) return false;
  switch (msg.WParam) {
    case HID_ATTACHED:
      OnAttached(msg.LParam);
      return true;
    case HID_DETACHED:
      OnDetached(msg.LParam);
      return true;
    case HID_CHANGED:
      OnChanged();
      return true;
    case HID_DATA_READY:
      OnDataReady(msg.LParam);
      return true;
    default:
      return false;
  }
}

bool DeviceEventHandler::IsBoard(DeviceHandle device) {
  return m_library.GetVendorID(device) == BOARD_VENDOR_ID &&
         m_library.GetProductID(device) == BOARD_PRODUCT_ID;
}

void DeviceEventHandler::OnAttached(DeviceHandle device) {
  if (!IsBoard(device)) return;
  // With two boards attached the strings are those of the one the library
  // names first, which is also the one HID_CHANGED arms.
  const DeviceHandle board = m_library.GetHandle(BOARD_VENDOR_ID, BOARD_PRODUCT_ID);
  // One buffer for the three reads, not cleared between them: a string the
  // library fails to write shows what the previous read left.
  std::array<char, kTextBufferSize> buffer{};
  m_library.GetProductName(board, buffer.data(), kTextSizeGiven);
  m_form.SetLabelCaption(DeviceLabel::A, TextOf(buffer));
  m_library.GetSerialNumber(board, buffer.data(), kTextSizeGiven);
  m_form.SetLabelCaption(DeviceLabel::B, TextOf(buffer));
  m_library.GetVendorName(board, buffer.data(), kTextSizeGiven);
  m_form.SetLabelCaption(DeviceLabel::C, TextOf(buffer));

  if (m_form.LabelCaption(DeviceLabel::A) != BOARD_PRODUCT_NAME) {
    m_form.ShowWarning(kWrongBoardWarning);
  }
}

void DeviceEventHandler::OnDetached(DeviceHandle device) {
  if (IsBoard(device)) m_form.SetLabelCaption(DeviceLabel::A, kGoodByeText);
}

void DeviceEventHandler::OnChanged() {
  m_library.SetReadNotify(m_library.GetHandle(BOARD_VENDOR_ID, BOARD_PRODUCT_ID), kLongTrue);
}

void DeviceEventHandler::OnDataReady(DeviceHandle device) {
  if (!IsBoard(device)) return;
  auto report = m_form.InputReportBuffer();
  m_library.Read(device, report.data(), static_cast<std::uint32_t>(report.size()));
  const auto interpreted = report.first<kInterpretedReportBytes>();
  m_form.AppendMemoLine(FormatReportLine(interpreted).View());
  for (const ChannelPoint& p : DecodeChannels(interpreted)) {
    m_form.AppendSeriesValue(p.seriesIndex, p.value);
  }
}

}  // namespace capmon
