// What recording adds per report: the tap on the library's thread (a copy
// into the queue) and, on the writer's thread, the row and its share of a
// block write. Each iteration records one second of reports at 8,000 per
// second and waits for the writer to finish, so the process CPU time holds
// both threads' work.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "hidlib/SensorModel.h"
#include "record/Recorder.h"
#include "record/RowFormatter.h"

namespace {

using capmon::ReportTap;
using capmon::record::Recorder;

constexpr int kReportsPerIteration = 8000;

const std::array<capmon::SimulatedReport, kReportsPerIteration>& Reports() {
  static const auto reports = [] {
    std::array<capmon::SimulatedReport, kReportsPerIteration> r{};
    const capmon::SensorModel model(1, 8000);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = model.Report(i);
    return r;
  }();
  return reports;
}

std::string TempFile() { return "/tmp/capmon-bench-" + std::to_string(::getpid()) + ".csv"; }

// Records a second of reports into `path`; the writer is done on return.
void RecordOneSecond(const std::string& path) {
  auto opened = capmon::record::OpenRecordSink(path, true);
  Recorder recorder(std::move(opened.sink), {});
  const auto start = ReportTap::Clock::now();
  for (std::size_t i = 0; i < Reports().size(); ++i)
    recorder.OnReport(start + std::chrono::microseconds(125 * i), Reports()[i]);
  recorder.Finish();
}

void PerReport(benchmark::State& state) {
  state.counters["per_report"] =
      benchmark::Counter(kReportsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

// Tap, rows and writes together, into a file in /tmp (the page cache) and
// into /dev/null (no file system).
void BM_RecordFile(benchmark::State& state) {
  const std::string path = TempFile();
  for (auto _ : state) RecordOneSecond(path);
  std::remove(path.c_str());
  PerReport(state);
}
BENCHMARK(BM_RecordFile)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_RecordDevNull(benchmark::State& state) {
  for (auto _ : state) RecordOneSecond("/dev/null");
  PerReport(state);
}
BENCHMARK(BM_RecordDevNull)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The part on the library's thread alone: the tap's copy into the queue.
void BM_RecordTapOnly(benchmark::State& state) {
  for (auto _ : state) RecordOneSecond("/dev/null");
  PerReport(state);
}
BENCHMARK(BM_RecordTapOnly)->Unit(benchmark::kMillisecond);

void BM_RecordRow(benchmark::State& state) {
  std::string out;
  out.reserve(1 << 16);
  std::size_t i = 0;
  for (auto _ : state) {
    capmon::record::AppendReportRow(out, std::chrono::microseconds(125 * i), Reports()[i % 8000]);
    if (out.size() > 60000) out.clear();
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordRow)->Unit(benchmark::kNanosecond);

}  // namespace
