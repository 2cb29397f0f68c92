// What the simulated board's thread spends making one report, the largest
// part of that thread's CPU per report once posting is cheap.

#include <benchmark/benchmark.h>

#include "hidlib/SensorModel.h"

namespace {

void BM_SimulatedReport(benchmark::State& state) {
  const capmon::SensorModel model(1, 8000);
  std::uint64_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(model.Report(n++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimulatedReport)->Unit(benchmark::kNanosecond);

}  // namespace
