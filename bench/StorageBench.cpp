// What the chunked storage buys over a std::vector: the slowest single append
// while one series grows to 10^7 16-bit values (a std::vector copies
// everything it holds each time it grows, on the thread that appends).

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <vector>

#include "chart/ChunkedVector.h"

namespace {

constexpr std::uint32_t kValues = 10'000'000;

template <typename Vector, typename Push>
void WorstAppend(benchmark::State& state, Push push) {
  double worst = 0;
  for (auto _ : state) {
    Vector v;
    for (std::uint32_t i = 0; i < kValues; ++i) {
      const auto start = std::chrono::steady_clock::now();
      push(v, static_cast<std::uint16_t>(i));
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      if (took.count() > worst) worst = took.count();
    }
    benchmark::DoNotOptimize(v);
  }
  state.counters["worst_append_ms"] = worst;
}

void BM_WorstAppendStdVector(benchmark::State& state) {
  WorstAppend<std::vector<std::uint16_t>>(state, [](auto& v, std::uint16_t y) { v.push_back(y); });
}
BENCHMARK(BM_WorstAppendStdVector)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WorstAppendChunked(benchmark::State& state) {
  WorstAppend<capmon::chart::ChunkedVector<std::uint16_t>>(
      state, [](auto& v, std::uint16_t y) { v.PushBack(y); });
}
BENCHMARK(BM_WorstAppendChunked)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
