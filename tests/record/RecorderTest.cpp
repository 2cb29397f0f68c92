/*
 * Checks that a Recorder turns reports and device changes into CSV rows, in order, and what it
 * keeps when its sink fails or falls behind. The first tests feed it by hand and give it a fake
 * sink, whose state stays with the fixture so that bytes and counters can be read after the
 * recorder is gone. The later ones open real files, a full device and standard output. Finish, or
 * the recorder's destruction, must come before a test compares the complete output, since queued
 * rows may still be waiting until then.
 */
#include "record/Recorder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "record/RowFormatter.h"

namespace capmon::record {
namespace {

using Clock = ReportTap::Clock;
using namespace std::chrono_literals;

// Keeps what is written; can fail once a number of bytes went through (the
// way a full disk does: a short write, then an error), refuse to take bytes
// back (a pipe), or hold writes until released (a slow disk).
class FakeSink final : public RecordSink {
 public:
  // Shared between the fixture and the sink, because the recorder owns the sink itself. The mutex
  // lets the test read or change the state while a write is under way.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::string bytes;
    std::size_t failAfter = SIZE_MAX;
    bool canDrop = true;
    bool hold = false;
    int writes = 0;
    int closes = 0;
  };

  explicit FakeSink(std::shared_ptr<State> state) : m_state(std::move(state)) {}

  // Takes as many bytes as failAfter leaves room for and reports ENOSPC if that is fewer than
  // given. With failAfter 100 and 90 bytes held, a write of 25 stores 10 and fails; the next one
  // stores none.
  int Write(std::string_view bytes, std::size_t& written) override {
    std::unique_lock lock(m_state->mutex);
    // Counted and announced before the wait, so a test can learn that a write has begun while it
    // is still being held.
    ++m_state->writes;
    m_state->changed.notify_all();
    m_state->changed.wait(lock, [&] { return !m_state->hold; });
    // Stops at zero, since the unsigned subtraction would wrap to a huge room if more than
    // failAfter bytes were already held.
    const std::size_t room =
        m_state->failAfter > m_state->bytes.size() ? m_state->failAfter - m_state->bytes.size() : 0;
    written = std::min(room, bytes.size());
    m_state->bytes.append(bytes.substr(0, written));
    return written == bytes.size() ? 0 : ENOSPC;
  }
  // The count must not exceed the bytes held, or the unsigned subtraction wraps and resize throws.
  // Returning false leaves the bytes as they are, the way a pipe can not take back what was read.
  bool DropLast(std::size_t count) override {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->canDrop) return false;
    m_state->bytes.resize(m_state->bytes.size() - count);
    return true;
  }
  int Close() override {
    std::lock_guard lock(m_state->mutex);
    ++m_state->closes;
    return 0;
  }
  std::string Name() const override { return "fake.csv"; }

 private:
  std::shared_ptr<State> m_state;
};

// Report n of the fixture: 17 bytes with n in bytes 1-2, received n ms
// after the start.
std::vector<std::uint8_t> ReportBytes(unsigned n) {
  std::vector<std::uint8_t> r(17, 0);
  // The number is stored high byte first: report 50000 has C3 in byte 1 and 50 in byte 2. It
  // repeats after 65535, above the highest number used here.
  r[1] = static_cast<std::uint8_t>(n >> 8);
  r[2] = static_cast<std::uint8_t>(n);
  // A non-zero reading to recognise in the row: 0x12 becomes the high byte of 0x1200, which is the
  // 4608 in the literal row of the first test.
  r[11] = 0x12;
  return r;
}

// Not zero, so a row that used the clock's own time instead of the time since the first report
// would not match.
const Clock::time_point kStart = Clock::time_point(10s);

RecorderOptions Options(std::size_t queueLimit, std::chrono::milliseconds latency) {
  RecorderOptions options;
  options.queueLimit = queueLimit;
  options.latency = latency;
  return options;
}
constexpr std::size_t kBigQueue = std::size_t{16} << 20;

// Uses the real row formatter, so these comparisons test order, completeness and times, while the
// literal row in the first test pins the format. The number n must not be below first, as the
// subtraction is unsigned.
std::string ExpectedRow(unsigned n, unsigned first = 0) {
  std::string row;
  AppendReportRow(row, std::chrono::milliseconds(n - first), ReportBytes(n));
  return row;
}

class RecorderTest : public testing::Test {
 protected:
  // Replaces any onFailure in the options with one that collects messages in the fixture. The lock
  // allows the callback to come from a thread other than the test's.
  std::unique_ptr<Recorder> Make(RecorderOptions options = {}) {
    options.onFailure = [this](const std::string& message) {
      std::lock_guard lock(m_mutex);
      m_failures.push_back(message);
    };
    return std::make_unique<Recorder>(std::make_unique<FakeSink>(m_sink), std::move(options));
  }
  static void Send(Recorder& r, unsigned n) {
    const auto bytes = ReportBytes(n);
    r.OnReport(kStart + std::chrono::milliseconds(n), bytes);
  }
  std::string Written() {
    std::lock_guard lock(m_sink->mutex);
    return m_sink->bytes;
  }
  std::vector<std::string> Failures() {
    std::lock_guard lock(m_mutex);
    return m_failures;
  }

  std::shared_ptr<FakeSink::State> m_sink = std::make_shared<FakeSink::State>();
  std::mutex m_mutex;
  std::vector<std::string> m_failures;
};

TEST_F(RecorderTest, EveryReportAndDeviceChangeInOrderWithTimesFromTheFirstReport) {
  auto recorder = Make();
  recorder->OnAttached("Glimmerton Cap. Sensor", "SN1");
  // Report 5 is the first, so its row is at time zero. Report 9 comes after a detach and a new
  // attach but is still timed from report 5, at 4 ms: a device change does not restart the clock.
  for (unsigned n = 5; n < 8; ++n) Send(*recorder, n);
  recorder->OnDetached();
  recorder->OnAttached("Glimmerton Cap. Sensor", "SN2");
  Send(*recorder, 9);
  recorder->Finish();
  EXPECT_EQ(Written(), std::string(kHeader) + "# attached Glimmerton Cap. Sensor SN1\n" +
                           "0.000000,4608,0,0,0,0,0000050000000000000000120000000000\n" +
                           ExpectedRow(6, 5) + ExpectedRow(7, 5) + "# detached\n" +
                           "# attached Glimmerton Cap. Sensor SN2\n" + ExpectedRow(9, 5));
  EXPECT_TRUE(Failures().empty());
  EXPECT_EQ(m_sink->closes, 1);
}

TEST_F(RecorderTest, HeaderIsWrittenBeforeAnyReport) {
  auto recorder = Make();
  // Read without a wait or Finish, so the header has to be in the sink by the time the constructor
  // returns.
  EXPECT_EQ(Written(), kHeader);
}

TEST_F(RecorderTest, RowsArriveWhileRunningNotOnlyAtTheEnd) {
  auto recorder = Make(Options(kBigQueue, 10ms));
  Send(*recorder, 0);
  // Polls for up to 5 seconds (500 * 10 ms) and never calls Finish, so only the 10 ms latency can
  // bring the row out.
  for (int i = 0; i < 500 && Written().size() == kHeader.size(); ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Written(), std::string(kHeader) + ExpectedRow(0));
}

TEST_F(RecorderTest, FinishWritesEverythingQueued) {
  // With a latency of an hour, the passing of time can not flush the rows during the test; Finish
  // has to.
  auto recorder = Make(Options(kBigQueue, 1h));
  std::string expected(kHeader);
  for (unsigned n = 0; n < 50'000; ++n) {
    Send(*recorder, n);
    expected += ExpectedRow(n);
  }
  recorder->Finish();
  EXPECT_EQ(Written(), expected);
  // Blocks of rows, not a write per row.
  EXPECT_LT(m_sink->writes, 200);
}

struct FailureCase {
  const char* name;
  bool canDrop;
  const char* says;
};

class RecorderFailureTest : public RecorderTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(RecorderFailureTest, StopsOnceKeepingWholeRowsAndIgnoresTheRest) {
  m_sink->canDrop = GetParam().canDrop;
  // Mid-way through row 20.
  m_sink->failAfter = kHeader.size() + 20 * ExpectedRow(0).size() + 7;
  auto recorder = Make(Options(kBigQueue, 1h));
  std::string expected(kHeader);
  for (unsigned n = 0; n < 1000; ++n) {
    Send(*recorder, n);
    expected += ExpectedRow(n);
  }
  recorder->Finish();
  // A report after the failure and after Finish must be ignored; it may add neither bytes nor a
  // second failure message.
  Send(*recorder, 1000);
  const std::string written = Written();
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_NE(Failures()[0].find("recording to fake.csv stopped: No space left on device"),
            std::string::npos)
      << Failures()[0];
  EXPECT_NE(Failures()[0].find(GetParam().says), std::string::npos) << Failures()[0];
  EXPECT_TRUE(recorder->Failed());
  // Whatever was kept has to be an unbroken start of the full output, with no gap and nothing
  // after the failure.
  EXPECT_EQ(written, expected.substr(0, written.size()));
  // A sink that can take bytes back loses the 7 bytes of the partial row and ends on a whole one.
  // A pipe keeps them, which is why its message warns of a cut row.
  if (GetParam().canDrop) {
    EXPECT_EQ(written.size(), kHeader.size() + 20 * ExpectedRow(0).size());
  } else {
    EXPECT_EQ(written.size(), m_sink->failAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sinks, RecorderFailureTest,
    testing::Values(FailureCase{"File", true, "every row up to the last complete one is kept"},
                    FailureCase{"Pipe", false, "its last row may be cut short"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(RecorderTest, SinkThatDoesNotKeepUpStopsTheRecordingWithoutHoldingUpTheTap) {
  auto recorder = Make(Options(64 * 1024, 1ms));
  m_sink->hold = true;
  Send(*recorder, 0);
  {
    // The writer is stuck in its first write.
    std::unique_lock lock(m_sink->mutex);
    ASSERT_TRUE(m_sink->changed.wait_for(lock, 10s, [&] { return m_sink->writes == 1; }));
  }
  // Far more than fits; each call returns at once although nothing is written.
  for (unsigned n = 1; n < 10'000; ++n) Send(*recorder, n);
  {
    std::lock_guard lock(m_sink->mutex);
    // Released before Finish, which waits for queued rows to be written and could not return while
    // the sink holds its write.
    m_sink->hold = false;
  }
  m_sink->changed.notify_all();
  recorder->Finish();
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_NE(Failures()[0].find("did not keep up"), std::string::npos) << Failures()[0];
  // Rows up to where the queue was full, every one of them.
  const std::string written = Written();
  std::string expected(kHeader);
  // Adds whole rows until the length written is reached, so a skipped row or a partial last one
  // makes the comparison fail.
  for (unsigned n = 0; n < 10'000 && expected.size() < written.size(); ++n)
    expected += ExpectedRow(n);
  EXPECT_EQ(written, expected);
  // The lower bound shows that a good part of the 64 KiB queue was saved, the upper one that
  // recording really stopped before the last report.
  EXPECT_GT(written.size(), 32u * 1024);
  EXPECT_LT(written.size(), 10'000 * ExpectedRow(0).size());
}

// Real files.
class RecordFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time in separate processes from
    // sharing a folder.
    m_dir = std::filesystem::temp_directory_path() /
            ("capmon-record-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::filesystem::path m_dir;
};

TEST_F(RecordFileTest, ExistingFileIsRefusedUnlessOverwriting) {
  const auto path = m_dir / "run.csv";
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // it is opened again.
  std::ofstream(path) << "precious\n";
  OpenedSink refused = OpenRecordSink(path, false);
  EXPECT_EQ(refused.sink, nullptr);
  EXPECT_EQ(refused.error, EEXIST);
  EXPECT_EQ(Read(path), "precious\n");

  OpenedSink replaced = OpenRecordSink(path, true);
  ASSERT_NE(replaced.sink, nullptr);
  { Recorder recorder(std::move(replaced.sink), {}); }
  // Only the header is left: the old text was truncated, and a recorder without reports still
  // writes its header.
  EXPECT_EQ(Read(path), kHeader);
}

TEST_F(RecordFileTest, SymbolicLinkIsNotFollowedWithoutOverwriting) {
  std::ofstream(m_dir / "target") << "precious\n";
  std::filesystem::create_symlink(m_dir / "target", m_dir / "link");
  EXPECT_EQ(OpenRecordSink(m_dir / "link", false).error, EEXIST);
  std::filesystem::create_symlink(m_dir / "nowhere", m_dir / "dangling");
  EXPECT_EQ(OpenRecordSink(m_dir / "dangling", false).error, EEXIST);
  // Opening through a dangling link could have created its target, so the error code alone would
  // not be enough.
  EXPECT_FALSE(std::filesystem::exists(m_dir / "nowhere"));
}

TEST_F(RecordFileTest, MissingFolderIsAnError) {
  EXPECT_EQ(OpenRecordSink(m_dir / "no" / "run.csv", false).error, ENOENT);
}

TEST_F(RecordFileTest, FullDiskAtTheStartIsAnError) {
  // On Linux this device opens normally but refuses writes with ENOSPC, so the error appears when
  // the constructor writes the header. Overwriting must be on because the path already exists.
  OpenedSink full = OpenRecordSink("/dev/full", true);
  ASSERT_NE(full.sink, nullptr);
  try {
    Recorder recorder(std::move(full.sink), {});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "can not write to /dev/full: No space left on device");
  }
}

// A file that may not grow past a limit fails the way a full disk does: a
// write cut short, then an error.
TEST_F(RecordFileTest, FileThatCanNotGrowKeepsWholeRows) {
  const auto path = m_dir / "run.csv";
  OpenedSink opened = OpenRecordSink(path, false);
  ASSERT_NE(opened.sink, nullptr);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past the size limit raises SIGXFSZ, which ends the process by default. Once it is
  // ignored, write fails with EFBIG, the "File too large" expected below.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 10'000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<std::string> failures;
  {
    RecorderOptions options = Options(kBigQueue, 1h);
    options.onFailure = [&](const std::string& m) { failures.push_back(m); };
    // Destroyed at the end of this block, while the limit still applies. With a latency of an
    // hour, rows may wait until then, and restoring the limit earlier could let them all through.
    Recorder recorder(std::move(opened.sink), std::move(options));
    for (unsigned n = 0; n < 1000; ++n) {
      const auto bytes = ReportBytes(n);
      recorder.OnReport(kStart + std::chrono::milliseconds(n), bytes);
    }
  }
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  const std::string written = Read(path);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("stopped: File too large"), std::string::npos) << failures[0];
  std::string expected(kHeader);
  // Stops before the first row that would cross 10,000 bytes, so the file must end on the last row
  // that fits whole.
  for (unsigned n = 0; expected.size() + ExpectedRow(n).size() <= 10'000; ++n)
    expected += ExpectedRow(n);
  EXPECT_EQ(written, expected);
}

TEST_F(RecordFileTest, DashIsStandardOutputAndStaysOpen) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  // Sends text already buffered in stdout to the real output; otherwise it could end up in the
  // pipe and spoil the comparison.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  // Descriptor 1 now refers to the pipe. Once pipe[1] is closed it is the only write end here, so
  // restoring standard output below also ends the pipe, and the read can not block even if nothing
  // was written.
  ASSERT_GE(::dup2(pipe[1], STDOUT_FILENO), 0);
  ::close(pipe[1]);
  OpenedSink opened = OpenRecordSink("-", false);
  ASSERT_NE(opened.sink, nullptr);
  EXPECT_EQ(opened.sink->Name(), "standard output");
  {
    Recorder recorder(std::move(opened.sink), {});
    const auto bytes = ReportBytes(0);
    recorder.OnReport(kStart, bytes);
  }
  // Has to be tested before the dup2 below, which would make the descriptor valid again. The
  // result is checked only after that, so a failure message goes to the real output.
  const bool open = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_TRUE(open);
  std::string got(4096, '\0');
  const ssize_t n = ::read(pipe[0], got.data(), got.size());
  ::close(pipe[0]);
  // A failed read returns -1, which becomes an empty string here and not a huge size.
  got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(got, std::string(kHeader) + ExpectedRow(0));
}

}  // namespace
}  // namespace capmon::record
