// The device event handler against a library that answers anything: any
// message, event code and handle, any ids, strings of any length written
// with or without an end, reports of any bytes. The handler must stay inside
// its buffers and give every caption at most 255 bytes.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "RecordingForm.h"
#include "device/DeviceEventHandler.h"

namespace {

using namespace capmon;

class AnswerAnything final : public cUSBInterface {
 public:
  explicit AnswerAnything(FuzzedDataProvider& input) : m_input(input) {}

  LongBool Connect(WindowHandle) override { return Bool(); }
  std::uint32_t GetVendorID(DeviceHandle) override { return Id(0x0CBC); }
  std::uint32_t GetProductID(DeviceHandle) override { return Id(0x0123); }
  DeviceHandle GetHandle(std::uint32_t, std::uint32_t) override {
    return m_input.ConsumeIntegral<DeviceHandle>();
  }
  LongBool GetProductName(DeviceHandle, char* buffer, std::uint32_t size) override {
    return Text(buffer, size);
  }
  LongBool GetSerialNumber(DeviceHandle, char* buffer, std::uint32_t size) override {
    return Text(buffer, size);
  }
  LongBool GetVendorName(DeviceHandle, char* buffer, std::uint32_t size) override {
    return Text(buffer, size);
  }
  LongBool SetReadNotify(DeviceHandle, LongBool) override { return Bool(); }
  LongBool Read(DeviceHandle, std::uint8_t* buffer, std::uint32_t size) override {
    const auto bytes =
        m_input.ConsumeBytes<std::uint8_t>(m_input.ConsumeIntegralInRange<std::size_t>(0, 100));
    // Any number of bytes, but never more than the buffer has room for.
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), size), buffer);
    return Bool();
  }

 private:
  LongBool Bool() { return m_input.ConsumeBool() ? kLongTrue : kLongFalse; }
  std::uint32_t Id(std::uint32_t board) {
    return m_input.ConsumeBool() ? board : m_input.ConsumeIntegral<std::uint32_t>();
  }
  // Up to the size given, with or without a zero byte, or nothing at all.
  LongBool Text(char* buffer, std::uint32_t size) {
    const auto bytes =
        m_input.ConsumeBytes<char>(m_input.ConsumeIntegralInRange<std::size_t>(0, 300));
    if (!m_input.ConsumeBool()) return kLongFalse;
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), size), buffer);
    return kLongTrue;
  }

  FuzzedDataProvider& m_input;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  AnswerAnything library(input);
  test::RecordingForm form;
  DeviceEventHandler handler(library, form);
  while (input.remaining_bytes() > 0) {
    TMessage msg;
    msg.Msg = input.ConsumeBool() ? WM_DEVICE_EVENT : input.ConsumeIntegral<std::uint32_t>();
    msg.WParam = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::uint32_t>(0, 5)
                                     : input.ConsumeIntegral<std::uint32_t>();
    msg.LParam = input.ConsumeIntegral<std::uint32_t>();
    const bool known = msg.Msg == WM_DEVICE_EVENT && msg.WParam >= 1 && msg.WParam <= 4;
    if (handler.Handle(msg) != known || msg.Result != 0) std::abort();
  }
  for (const auto& caption : form.captions) {
    if (caption.size() > 255) std::abort();
  }
  for (const auto& line : form.memoLines) {
    if (line != "Memo1" && line.size() != 52) std::abort();
  }
  return 0;
}
