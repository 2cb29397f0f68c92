#include "hidlib/SimulatedBoard.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "device/BoardIdentity.h"
#include "platform/Windows1252.h"

namespace capmon {
namespace {

using Clock = std::chrono::steady_clock;

// Reports made between two looks at the stop and notification flags, so that
// catching up after a stall never holds up a switch-off for long.
constexpr std::uint64_t kMaxBatch = 256;
// One wake-up per report would only burn CPU: wake at most this often (a
// quarter of a 60 Hz frame, so a frame still shows what fell due before it)
// and make everything that fell due meanwhile. At 1,000 reports/s on Xvfb,
// 4 ms instead of 0.5 ms took capmon from 1.05-1.15 s to 0.95-0.98 s of CPU per 8 s
// (bench/README.md).
constexpr auto kMinWait = std::chrono::milliseconds(4);

void PrintToStderr(const std::string& message) {
  std::fprintf(stderr, "capmon: %s\n", message.c_str());
  std::fflush(stderr);
}

double CheckedHz(double hz) {
  // Written so that NaN fails too.
  if (!(hz > 0 && hz <= SimulatedBoard::kMaxHz))
    throw std::invalid_argument("simulated board: the rate must be above 0 and at most 100000 Hz");
  return hz;
}

PostMessageFn CheckedPost(PostMessageFn post) {
  if (!post) throw std::invalid_argument("simulated board: no function to post messages with");
  return post;
}

// Reports of a session made by `elapsed` seconds: report k falls due k / hz
// after the start, report 0 at once.
std::uint64_t DueBy(double elapsed, double hz) {
  const double x = elapsed * hz;
  if (!(x > 0)) return 1;
  if (x >= 0x1.0p62) return std::uint64_t{1} << 62;
  return static_cast<std::uint64_t>(x) + 1;
}

// When report k of a session falls due, from the session's start.
Clock::duration DueAfter(std::uint64_t k, double hz) {
  return std::chrono::ceil<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(k) / hz));
}

}  // namespace

SimulatedBoard::SimulatedBoard(PostMessageFn post, SimulatedBoardOptions options)
    : SimulatedBoard(std::move(post), options, hidlib::ReportQueue::kDefaultLimit) {}

SimulatedBoard::SimulatedBoard(PostMessageFn post, SimulatedBoardOptions options,
                               std::size_t queueLimit, DiagnosticFn diagnostic)
    : m_post(CheckedPost(std::move(post))),
      m_model(options.seed, CheckedHz(options.hz)),
      m_hz(options.hz),
      m_diagnostic(diagnostic ? std::move(diagnostic) : DiagnosticFn(PrintToStderr)),
      m_queue(queueLimit) {
  m_thread = std::thread([this] { Run(); });
}

SimulatedBoard::~SimulatedBoard() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

bool SimulatedBoard::IsBoard(DeviceHandle device) const {
  std::lock_guard lock(m_mutex);
  return m_attached && device == kHandle;
}

void SimulatedBoard::SetReportTap(ReportTap* tap, std::uint32_t vendorId, std::uint32_t productId) {
  std::lock_guard lock(m_mutex);
  m_tap = vendorId == BOARD_VENDOR_ID && productId == BOARD_PRODUCT_ID ? tap : nullptr;
}

LongBool SimulatedBoard::Connect(WindowHandle window) {
  {
    std::lock_guard lock(m_mutex);
    m_window = window;
    if (!m_attached && m_tap != nullptr) m_tap->OnAttached(BOARD_PRODUCT_NAME, kSerialNumber);
    m_attached = true;
  }
  m_post(window, WM_DEVICE_EVENT, HID_ATTACHED, kHandle);
  m_post(window, WM_DEVICE_EVENT, HID_CHANGED, kHandle);
  return kLongTrue;
}

std::uint32_t SimulatedBoard::GetVendorID(DeviceHandle device) {
  return IsBoard(device) ? BOARD_VENDOR_ID : 0;
}

std::uint32_t SimulatedBoard::GetProductID(DeviceHandle device) {
  return IsBoard(device) ? BOARD_PRODUCT_ID : 0;
}

DeviceHandle SimulatedBoard::GetHandle(std::uint32_t vendorId, std::uint32_t productId) {
  if (vendorId != BOARD_VENDOR_ID || productId != BOARD_PRODUCT_ID) return 0;
  return IsBoard(kHandle) ? kHandle : 0;
}

LongBool SimulatedBoard::CopyText(DeviceHandle device, std::string_view text, char* buffer,
                                  std::uint32_t size) {
  if (buffer == nullptr || size == 0 || !IsBoard(device)) return kLongFalse;
  capmon::CopyText(text, buffer, size);
  return kLongTrue;
}

LongBool SimulatedBoard::GetProductName(DeviceHandle device, char* buffer, std::uint32_t size) {
  return CopyText(device, BOARD_PRODUCT_NAME, buffer, size);
}

LongBool SimulatedBoard::GetSerialNumber(DeviceHandle device, char* buffer, std::uint32_t size) {
  return CopyText(device, kSerialNumber, buffer, size);
}

LongBool SimulatedBoard::GetVendorName(DeviceHandle device, char* buffer, std::uint32_t size) {
  return CopyText(device, kVendorName, buffer, size);
}

LongBool SimulatedBoard::SetReadNotify(DeviceHandle device, LongBool enable) {
  std::unique_lock lock(m_mutex);
  if (!m_attached || device != kHandle) return kLongFalse;
  const bool on = enable != kLongFalse;
  if (on == m_streaming) return kLongTrue;
  m_streaming = on;
  if (on) ++m_session;
  m_wake.notify_all();
  // The producer may be posting a batch it queued before the switch-off; once
  // this returns, no further HID_DATA_READY arrives.
  if (!on) m_settled.wait(lock, [this] { return !m_posting; });
  return kLongTrue;
}

LongBool SimulatedBoard::Read(DeviceHandle device, std::uint8_t* buffer, std::uint32_t size) {
  if (buffer == nullptr && size > 0) return kLongFalse;
  std::lock_guard lock(m_mutex);
  if (!m_attached || device != kHandle || m_queue.Empty()) return kLongFalse;
  const ReportRecord& report = m_queue.Front();
  if (size > 0) std::memcpy(buffer, report.bytes.data(), std::min<std::size_t>(size, report.size));
  m_queue.Pop();
  return kLongTrue;
}

void SimulatedBoard::Run() {
  std::unique_lock lock(m_mutex);
  while (!m_stop) {
    if (!m_streaming) {
      m_wake.wait(lock, [this] { return m_stop || m_streaming; });
      continue;
    }
    // One session: from switch-on to switch-off. Reports fall due on a
    // schedule from its start, so the average rate is exact whatever the
    // wake-ups' jitter, and a late wake-up makes every report it missed.
    const std::uint64_t session = m_session;
    const Clock::time_point start = Clock::now();
    const std::uint64_t first = m_nextReport;
    std::uint64_t made = 0;
    auto running = [&] { return !m_stop && m_streaming && m_session == session; };
    while (running()) {
      const Clock::time_point now = Clock::now();
      const std::uint64_t due = DueBy(std::chrono::duration<double>(now - start).count(), m_hz);
      if (made >= due) {
        const auto next = start + DueAfter(made, m_hz);
        m_wake.wait_until(lock, std::max(next, now + kMinWait), [&] { return !running(); });
        continue;
      }
      const std::uint64_t count = std::min(due - made, kMaxBatch);
      // The model is immutable: make the reports without holding the lock.
      // Only this thread touches m_batch.
      lock.unlock();
      m_batch.resize(count);
      for (std::uint64_t i = 0; i < count; ++i) {
        const SimulatedReport report = m_model.Report(first + made + i);
        std::copy(report.begin(), report.end(), m_batch[i].bytes.begin());
        m_batch[i].size = static_cast<std::uint8_t>(report.size());
        // The moment it fell due, so that a batch made late still has its
        // reports spaced as the rate says.
        m_batch[i].received = start + DueAfter(made + i, m_hz);
      }
      lock.lock();
      if (!running()) break;
      std::uint64_t queued = 0;
      for (const ReportRecord& record : m_batch) {
        if (m_tap != nullptr)
          m_tap->OnReport(record.received, std::span(record.bytes.data(), record.size));
        if (m_queue.Push(record)) ++queued;
      }
      m_loss.Count(hidlib::LossCause::QueueFull, count - queued);
      made += count;
      m_nextReport = first + made;
      const WindowHandle window = m_window;
      m_posting = true;
      lock.unlock();
      // Each report is queued before its message is posted, so a Read for a
      // message always finds one.
      for (std::uint64_t i = 0; i < queued; ++i)
        m_post(window, WM_DEVICE_EVENT, HID_DATA_READY, kHandle);
      if (const std::string line = m_loss.Due(Clock::now()); !line.empty()) m_diagnostic(line);
      lock.lock();
      m_posting = false;
      m_settled.notify_all();
    }
  }
}

}  // namespace capmon
