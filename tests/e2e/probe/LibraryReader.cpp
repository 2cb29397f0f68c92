// capmon's device link without a window: the real HID library (udev +
// hidapi) and the real device event handler, dispatched on this program's
// main thread as the window's thread would, writing every memo line to
// standard output. Beside e2e_hidread (plain hidapi on the same node) it
// shows whether capmon's own reading path keeps up.
//
// Usage: capmon_e2e_libread --count N [--ready FILE] [--timeout-ms MS]
//   Creates FILE once the board's reports flow (read notification is on),
//   prints the log line of each report until N arrived, or until MS pass
//   without a report (then exit status 1). The library's own diagnostics
//   (lost reports, permissions) go to standard error.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "device/DeviceEventHandler.h"
#include "hidlib/HidLibrary.h"

namespace capmon {
namespace {

constexpr WindowHandle kWindow = 1;

// The window thread's message queue.
class MessageQueue {
 public:
  bool Post(const TMessage& msg) {
    {
      std::lock_guard lock(m_mutex);
      m_messages.push_back(msg);
    }
    m_ready.notify_one();
    return true;
  }

  bool Take(TMessage& msg, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    if (!m_ready.wait_for(lock, timeout, [&] { return !m_messages.empty(); })) return false;
    msg = m_messages.front();
    m_messages.pop_front();
    return true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<TMessage> m_messages;
};

class LineForm final : public DeviceForm {
 public:
  void SetLabelCaption(DeviceLabel label, std::string_view text) override {
    if (label == DeviceLabel::A) m_caption = text;
  }
  std::string LabelCaption(DeviceLabel) const override { return m_caption; }
  void AppendMemoLine(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    ++lines;
  }
  void AppendSeriesValue(int, double) override {}
  void ShowWarning(std::string_view text) override {
    std::fprintf(stderr, "capmon_e2e_libread: warning box: %.*s\n", static_cast<int>(text.size()),
                 text.data());
  }
  std::span<std::uint8_t, kInputReportSize> InputReportBuffer() override { return m_report; }

  long lines = 0;

 private:
  std::string m_caption;
  std::array<std::uint8_t, kInputReportSize> m_report{};
};

// Read notification is switched on inside the handling of HID_CHANGED, and
// the library opens the node on its reader's thread: the board is being read
// once this process holds a hidraw node open.
bool WaitForOpenNode() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(fd.path(), error);
      if (!error && target.string().starts_with("/dev/hidraw")) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: capmon_e2e_libread --count N [--ready FILE] [--timeout-ms MS]\n");
  std::exit(2);
}

int Main(int argc, char** argv) {
  long count = 0;
  std::string ready;
  long timeoutMs = 10000;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) Usage();
    const char* value = argv[++i];
    if (arg == "--count") {
      count = std::atol(value);
    } else if (arg == "--ready") {
      ready = value;
    } else if (arg == "--timeout-ms") {
      timeoutMs = std::atol(value);
    } else {
      Usage();
    }
  }
  if (count <= 0 || timeoutMs <= 0) Usage();

  MessageQueue queue;
  HidLibrary library(
      [&queue](WindowHandle window, std::uint32_t msg, std::uint32_t wParam, std::uint32_t lParam) {
        TMessage m{};
        m.Msg = msg;
        m.WParam = wParam;
        m.LParam = lParam;
        return window == kWindow && queue.Post(m);
      });
  // The feeder's reports count in bytes 0-1, bytes 1-2 once the report id is
  // in front: a report the kernel dropped shows as a gap, told on stderr.
  library.WatchCounter(1);
  LineForm form;
  DeviceEventHandler handler(library, form);
  if (library.Connect(kWindow) == kLongFalse) {
    std::fprintf(stderr, "capmon_e2e_libread: cannot watch devices (udev)\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  bool announced = false;
  int rc = 0;
  while (form.lines < count) {
    TMessage msg{};
    if (!queue.Take(msg, std::chrono::milliseconds(timeoutMs))) {
      std::fprintf(stderr, "capmon_e2e_libread: no report for %ld ms after %ld\n", timeoutMs,
                   form.lines);
      rc = 1;
      break;
    }
    const auto before = std::chrono::steady_clock::now();
    handler.Handle(msg);
    if (msg.WParam == HID_CHANGED) {
      // How long the window's thread is held by switching reading on.
      std::fprintf(
          stderr, "capmon_e2e_libread: HID_CHANGED handled in %.1f ms\n",
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
              .count());
    }
    if (!announced && msg.WParam == HID_CHANGED && !ready.empty() && WaitForOpenNode()) {
      std::ofstream(ready).put('\n');
      announced = true;
    }
  }
  std::fflush(stdout);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "capmon_e2e_libread: %ld lines after %.3f s\n", form.lines, seconds);
  return rc;
}

}  // namespace
}  // namespace capmon

int main(int argc, char** argv) { return capmon::Main(argc, argv); }
