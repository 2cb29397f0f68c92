#pragma once

// A capacitive sensor board that exists only in software, behind the same nine
// functions as the real HID library, so the program can run without hardware.
// The board is attached at Connect and stays attached. While read notification
// is on, a thread of its own makes reports at a fixed rate, queues them and
// posts HID_DATA_READY for each; Read hands them out in order. The queue is
// bounded: a window that takes nothing for seconds loses reports, and is told.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hid/cUSBInterface.h"
#include "hidlib/LossLog.h"
#include "hidlib/ReportQueue.h"
#include "hidlib/ReportTap.h"
#include "hidlib/SensorModel.h"
#include "platform/PostMessageFn.h"

namespace capmon {

struct SimulatedBoardOptions {
  double hz = 100;         // reports per second
  std::uint64_t seed = 1;  // the same seed and rate give the same reports
};

class SimulatedBoard final : public cUSBInterface {
 public:
  static constexpr double kMaxHz = 100000;
  // It answers with the board's ids and product name (device/BoardIdentity.h).
  static constexpr std::string_view kSerialNumber = "SIM-0001";
  static constexpr std::string_view kVendorName = "Glimmerton Simulations";

  // Throws std::invalid_argument when `post` is empty or hz is not in
  // (0, kMaxHz].
  explicit SimulatedBoard(PostMessageFn post, SimulatedBoardOptions options = {});
  // At most `queueLimit` reports wait for the window; those made while the
  // queue is full are lost, counted and told on `diagnostic` at most once a
  // second (empty: a line on stderr).
  using DiagnosticFn = std::function<void(const std::string&)>;
  SimulatedBoard(PostMessageFn post, SimulatedBoardOptions options, std::size_t queueLimit,
                 DiagnosticFn diagnostic = {});
  // Stops the report thread without waiting for the next report to fall due.
  ~SimulatedBoard() override;

  SimulatedBoard(const SimulatedBoard&) = delete;
  SimulatedBoard& operator=(const SimulatedBoard&) = delete;

  LongBool Connect(WindowHandle window) override;
  std::uint32_t GetVendorID(DeviceHandle device) override;
  std::uint32_t GetProductID(DeviceHandle device) override;
  DeviceHandle GetHandle(std::uint32_t vendorId, std::uint32_t productId) override;
  LongBool GetProductName(DeviceHandle device, char* buffer, std::uint32_t size) override;
  LongBool GetSerialNumber(DeviceHandle device, char* buffer, std::uint32_t size) override;
  LongBool GetVendorName(DeviceHandle device, char* buffer, std::uint32_t size) override;
  // Turning it off returns only once no HID_DATA_READY is being posted any
  // more. Reports already queued stay readable. Turning it on again goes on
  // with the next report number.
  LongBool SetReadNotify(DeviceHandle device, LongBool enable) override;
  // Each call takes one report off the queue, also when `size` cuts it
  // (even to nothing).
  LongBool Read(DeviceHandle device, std::uint8_t* buffer, std::uint32_t size) override;

  std::uint64_t LostReports() const { return m_loss.Total(hidlib::LossCause::QueueFull); }

  // Shows `tap` the board's attach and its reports when the ids are the
  // board's; a report's time is when it fell due. Set it before Connect; it
  // must outlive the board.
  void SetReportTap(ReportTap* tap, std::uint32_t vendorId, std::uint32_t productId);

  // The handle the board gets when it is attached.
  static constexpr DeviceHandle kHandle = 0x00000101;

 private:
  bool IsBoard(DeviceHandle device) const;
  LongBool CopyText(DeviceHandle device, std::string_view text, char* buffer, std::uint32_t size);
  void Run();

  const PostMessageFn m_post;
  const SensorModel m_model;
  const double m_hz;
  const DiagnosticFn m_diagnostic;
  hidlib::LossLog m_loss;

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;     // the producer: stop, or notification switched
  std::condition_variable m_settled;  // SetReadNotify(off): the producer stopped posting
  bool m_attached = false;
  WindowHandle m_window = 0;
  bool m_stop = false;
  bool m_streaming = false;
  std::uint64_t m_session = 0;  // counts switch-ons, so the producer sees a restart
  bool m_posting = false;
  std::uint64_t m_nextReport = 0;
  hidlib::ReportQueue m_queue;
  std::vector<ReportRecord> m_batch;  // the producer's, reused
  ReportTap* m_tap = nullptr;

  std::thread m_thread;  // last: starts after everything it reads exists
};

}  // namespace capmon
