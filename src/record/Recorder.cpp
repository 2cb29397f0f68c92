#include "record/Recorder.h"

#include <pthread.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

#include "record/RowFormatter.h"

namespace capmon::record {
namespace {

// Rows are written once this many bytes of them are ready, and at the end of
// every batch the writer takes.
constexpr std::size_t kBlockBytes = 64 * 1024;
// The tap wakes the writer early once this much is queued; otherwise the
// writer wakes on its own every `latency`, so a report costs no wake-up.
// Measured with the real program at 8,000 reports/s (bench/record-cpu.sh, the
// writer thread's CPU): a wake-up per report costs 3.8 us per report, these
// periodic ones 0.4 us.
constexpr std::size_t kEarlyWakeBytes = 256 * 1024;
// A report longer than any HID report (4096 bytes and its id) is cut here.
constexpr std::size_t kMaxReportBytes = 4097;
constexpr std::size_t kMaxTextBytes = 1024;

std::string ErrorText(int error) {
  char buffer[256];
  // GNU strerror_r: returns the text, not always in `buffer`.
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace

Recorder::Recorder(std::unique_ptr<RecordSink> sink, RecorderOptions options)
    : m_sink(std::move(sink)), m_options(std::move(options)) {
  std::size_t written = 0;
  if (const int error = m_sink->Write(kHeader, written); error != 0)
    throw std::runtime_error("can not write to " + m_sink->Name() + ": " + ErrorText(error));
  m_out.reserve(kBlockBytes + 2 * kMaxReportBytes + 64);
  m_writer = std::thread([this] { WriterMain(); });
}

Recorder::~Recorder() { Finish(); }

void Recorder::OnAttached(std::string_view product, std::string_view serial) {
  product = product.substr(0, kMaxTextBytes);
  serial = serial.substr(0, kMaxTextBytes);
  const Entry entry{Kind::Attached, static_cast<std::uint32_t>(product.size() + serial.size()),
                    static_cast<std::uint32_t>(product.size()), 0};
  Push(entry, {reinterpret_cast<const std::uint8_t*>(product.data()), product.size()},
       {reinterpret_cast<const std::uint8_t*>(serial.data()), serial.size()});
}

void Recorder::OnReport(Clock::time_point received, std::span<const std::uint8_t> report) {
  report = report.first(std::min(report.size(), kMaxReportBytes));
  Push({Kind::Report, static_cast<std::uint32_t>(report.size()), 0,
        received.time_since_epoch().count()},
       report);
}

void Recorder::OnDetached() { Push({Kind::Detached, 0, 0, 0}, {}); }

void Recorder::Push(const Entry& entry, std::span<const std::uint8_t> first,
                    std::span<const std::uint8_t> second) {
  if (m_failed.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(m_mutex);
  if (m_overflowed || m_stop) return;
  const std::size_t need = sizeof entry + entry.size;
  if (m_queue.size() + need > m_options.queueLimit) {
    m_overflowed = true;
    m_wake.notify_one();
    return;
  }
  const std::size_t at = m_queue.size();
  m_queue.resize(at + need);
  std::uint8_t* p = m_queue.data() + at;
  std::memcpy(p, &entry, sizeof entry);
  if (!first.empty()) std::memcpy(p + sizeof entry, first.data(), first.size());
  if (!second.empty()) std::memcpy(p + sizeof entry + first.size(), second.data(), second.size());
  if (at < kEarlyWakeBytes && at + need >= kEarlyWakeBytes) m_wake.notify_one();
}

void Recorder::WriterMain() {
  // Named, so that its share of the CPU can be told apart (top -H, bench/).
  ::pthread_setname_np(::pthread_self(), "capmon-record");
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait_for(lock, m_options.latency,
                    [this] { return m_stop || m_overflowed || m_queue.size() >= kEarlyWakeBytes; });
    const bool last = m_stop;
    const bool overflowed = m_overflowed;
    m_taken.swap(m_queue);
    lock.unlock();
    bool ok = WriteEntries(m_taken);
    m_taken.clear();
    if (ok && overflowed) {
      Fail("writing did not keep up with the reports", true);
      ok = false;
    }
    lock.lock();
    if (!ok) {
      // Nothing more is taken: free what is queued, and stop.
      std::vector<std::uint8_t>().swap(m_queue);
      return;
    }
    if (last && m_queue.empty()) return;
  }
}

bool Recorder::WriteEntries(const std::vector<std::uint8_t>& queued) {
  if (Failed()) return false;
  const std::uint8_t* p = queued.data();
  const std::uint8_t* const end = p + queued.size();
  while (p < end) {
    Entry entry;
    std::memcpy(&entry, p, sizeof entry);
    const std::uint8_t* bytes = p + sizeof entry;
    p = bytes + entry.size;
    switch (entry.kind) {
      case Kind::Report: {
        if (!m_firstTime) m_firstTime = entry.time;
        const Clock::duration since(entry.time - *m_firstTime);
        AppendReportRow(m_out, since, {bytes, entry.size});
        break;
      }
      case Kind::Attached: {
        const auto* text = reinterpret_cast<const char*>(bytes);
        AppendAttachedRow(m_out, {text, entry.split},
                          {text + entry.split, entry.size - entry.split});
        break;
      }
      case Kind::Detached:
        AppendDetachedRow(m_out);
        break;
    }
    if (m_out.size() >= kBlockBytes && !Flush()) return false;
  }
  return Flush();
}

bool Recorder::Flush() {
  if (m_out.empty()) return true;
  std::size_t written = 0;
  const int error = m_sink->Write(m_out, written);
  if (error == 0) {
    m_out.clear();
    return true;
  }
  // The block starts with a row, so what follows its last newline that made
  // it is a row cut short: take it back.
  const std::string_view done(m_out.data(), written);
  const std::size_t complete =
      done.rfind('\n') == std::string_view::npos ? 0 : done.rfind('\n') + 1;
  const bool whole = written == complete || m_sink->DropLast(written - complete);
  m_out.clear();
  Fail(ErrorText(error), whole);
  return false;
}

void Recorder::Fail(const std::string& reason, bool wholeRows) {
  if (m_failed.exchange(true, std::memory_order_acq_rel)) return;
  if (m_options.onFailure)
    m_options.onFailure("recording to " + m_sink->Name() + " stopped: " + reason + "; " +
                        (wholeRows ? "every row up to the last complete one is kept"
                                   : "its last row may be cut short") +
                        ". capmon goes on without recording.");
}

void Recorder::Finish() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  if (m_writer.joinable()) m_writer.join();
  if (m_closed) return;
  m_closed = true;
  if (const int error = m_sink->Close(); error != 0)
    Fail("closing it failed: " + ErrorText(error), true);
}

}  // namespace capmon::record
