#pragma once

// Records every report it is shown to a sink, without holding up whoever
// shows it: the tap only appends the report to a bounded queue; a writer
// thread of its own turns the queue into rows and writes them in blocks.
//
// When the sink fails, or the queue fills because the sink does not keep up,
// recording stops for good: the sink keeps every row up to the last complete
// one, later reports are dropped at once, and `onFailure` is told once, on
// the writer's thread. Qt-free.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hidlib/ReportTap.h"
#include "record/RecordSink.h"

namespace capmon::record {

struct RecorderOptions {
  // Queued bytes (a 17-byte report takes 41) beyond which the sink counts as
  // not keeping up: 16 MiB is about 50 s of reports at 8,000 per second.
  std::size_t queueLimit = std::size_t{16} << 20;
  // How long a report may wait before the writer takes it.
  std::chrono::milliseconds latency{50};
  // Called once, from the writer's thread or the one that ends recording.
  std::function<void(const std::string& message)> onFailure;
};

class Recorder final : public ReportTap {
 public:
  // Writes the header at once, on the caller's thread; throws
  // std::runtime_error with the reason when that fails.
  Recorder(std::unique_ptr<RecordSink> sink, RecorderOptions options);
  // Writes everything queued, then closes the sink.
  ~Recorder();

  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void OnAttached(std::string_view product, std::string_view serial) override;
  void OnReport(Clock::time_point received, std::span<const std::uint8_t> report) override;
  void OnDetached() override;

  // Writes everything queued and closes the sink; later reports are ignored.
  // Returns once done; a sink that blocks keeps it waiting.
  void Finish();

  bool Failed() const { return m_failed.load(std::memory_order_acquire); }

 private:
  enum class Kind : std::uint8_t { Report, Attached, Detached };
  // How an entry sits in the queue, followed by its bytes.
  struct Entry {
    Kind kind;
    std::uint32_t size;   // bytes that follow
    std::uint32_t split;  // attached: where the product name ends
    std::int64_t time;    // report: received, in the clock's ticks
  };

  void Push(const Entry& entry, std::span<const std::uint8_t> first,
            std::span<const std::uint8_t> second = {});
  void WriterMain();
  // False once recording has failed.
  bool WriteEntries(const std::vector<std::uint8_t>& queued);
  bool Flush();
  void Fail(const std::string& reason, bool wholeRows);

  std::unique_ptr<RecordSink> m_sink;
  const RecorderOptions m_options;
  std::atomic<bool> m_failed{false};

  std::mutex m_mutex;  // the four below
  std::condition_variable m_wake;
  std::vector<std::uint8_t> m_queue;
  bool m_overflowed = false;
  bool m_stop = false;

  // The writer's own.
  std::vector<std::uint8_t> m_taken;
  std::string m_out;
  std::optional<std::int64_t> m_firstTime;
  bool m_closed = false;

  std::thread m_writer;  // last: starts once everything it uses exists
};

}  // namespace capmon::record
