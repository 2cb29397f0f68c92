// The report log at the sizes of a long run: what a line costs to keep and to
// append, what a frame of the memo costs with a thousand and with ten
// million lines, and what copying a million lines to the clipboard costs
// until the text is in another program's hands.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>

#include "ResidentMemory.h"
#include "ui/TMemo.h"
#include "ui/memo/MemoStore.h"

namespace {

using capmon::TMemo;
using capmon::bench::ResidentKiB;
using capmon::memo::MemoStore;

// Lines as a sensor gives them: the counter and the channels change.
std::string ReportLine(std::size_t i) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string line = "00 > 01 53 85 BF 63 6F 59 93 77 E7 70 7C 00 00 00 60";
  for (std::size_t k = 0; k < 4; ++k) line[8 + 3 * k + 1] = kDigits[(i >> (4 * k)) & 15];
  return line;
}

// What a line costs to keep, at ten million lines: the store's own count and
// the process's resident growth while it fills.
void BM_StoreBytesPerLine(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  double bytes = 0;
  // Freed chunks stay with the allocator, so only the first fill of the
  // process shows in its resident size.
  static double resident = -1;
  for (auto _ : state) {
    const long before = ResidentKiB();
    auto store = std::make_unique<MemoStore>();
    store->SetText(u"Memo1");
    for (std::size_t i = 0; i < lines; ++i) store->AppendLine(ReportLine(i & 0xFFFF));
    bytes = static_cast<double>(store->MemoryBytes());
    if (resident < 0) resident = 1024.0 * static_cast<double>(ResidentKiB() - before);
    benchmark::DoNotOptimize(store.get());
  }
  state.counters["bytes_per_line"] = bytes / static_cast<double>(lines);
  state.counters["rss_bytes_per_line"] = resident / static_cast<double>(lines);
}
BENCHMARK(BM_StoreBytesPerLine)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Appending in the steady state: the line's text is made before the clock.
template <typename Log>
void Append(benchmark::State& state, Log& log) {
  std::string lines[16];
  for (std::size_t i = 0; i < 16; ++i) lines[i] = ReportLine(i * 977);
  std::size_t i = 0;
  for (auto _ : state) log.AppendLine(lines[i++ & 15]);
  state.SetItemsProcessed(state.iterations());
}

void BM_StoreAppend(benchmark::State& state) {
  static MemoStore store;
  Append(state, store);
}
BENCHMARK(BM_StoreAppend)->Unit(benchmark::kNanosecond);

// The memo's own append: the store, the caret and the repaint request.
void BM_MemoAppend(benchmark::State& state) {
  static TMemo memo;
  Append(state, memo);
}
BENCHMARK(BM_MemoAppend)->Unit(benchmark::kNanosecond);

enum class Use { Paint, PaintSelected, Copy };

// Memos are slow to fill at ten million lines: build each once, one for each
// use, so that no benchmark sees a selection another one left.
TMemo& MemoWith(std::size_t lines, Use use) {
  static std::map<std::pair<std::size_t, Use>, std::unique_ptr<TMemo>> memos;
  auto& memo = memos[{lines, use}];
  if (!memo) {
    memo = std::make_unique<TMemo>();
    memo->SetText("Memo1");
    memo->resize(185, 258);
    for (std::size_t i = 0; i < lines; ++i) memo->AppendLine(ReportLine(i & 0xFFFF));
    if (use == Use::PaintSelected) memo->SelectAll();
  }
  return *memo;
}

void Paint(benchmark::State& state, Use use) {
  TMemo& memo = MemoWith(static_cast<std::size_t>(state.range(0)), use);
  QImage image(memo.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    memo.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["lines"] = static_cast<double>(state.range(0));
}

// One frame of the memo as the form shows it, following the end: a few
// wrapped report lines laid out and drawn, whatever the memo holds.
void BM_MemoPaint(benchmark::State& state) { Paint(state, Use::Paint); }
BENCHMARK(BM_MemoPaint)->Arg(1000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// The same after Ctrl+A: every row on screen drawn selected.
void BM_MemoPaintSelected(benchmark::State& state) { Paint(state, Use::PaintSelected); }
BENCHMARK(BM_MemoPaintSelected)->Arg(1000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// Ctrl+A, Ctrl+C, and the paste that renders the text: all of it.
void BM_CopyLines(benchmark::State& state) {
  TMemo& memo = MemoWith(static_cast<std::size_t>(state.range(0)), Use::Copy);
  qsizetype size = 0;
  for (auto _ : state) {
    memo.SelectAll();
    memo.Copy();
    size = QGuiApplication::clipboard()->mimeData()->text().size();
    benchmark::DoNotOptimize(size);
  }
  state.counters["chars"] = static_cast<double>(size);
}
BENCHMARK(BM_CopyLines)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What the window waits for when another program pastes through the X11
// clipboard, which asks for the text as bytes.
void BM_PasteElsewhere(benchmark::State& state) {
  TMemo& memo = MemoWith(static_cast<std::size_t>(state.range(0)), Use::Copy);
  memo.SelectAll();
  memo.Copy();
  qsizetype size = 0;
  for (auto _ : state) {
    size = QGuiApplication::clipboard()->mimeData()->data("text/plain").size();
    benchmark::DoNotOptimize(size);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PasteElsewhere)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// Only the copy, which is what the window waits for.
void BM_CopyLinesToClipboard(benchmark::State& state) {
  TMemo& memo = MemoWith(static_cast<std::size_t>(state.range(0)), Use::Copy);
  for (auto _ : state) {
    memo.SelectAll();
    memo.Copy();
  }
}
BENCHMARK(BM_CopyLinesToClipboard)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// Save As without the dialog: the whole log, rendered and written.
void BM_SaveLines(benchmark::State& state) {
  TMemo& memo = MemoWith(static_cast<std::size_t>(state.range(0)), Use::Copy);
  QTemporaryDir dir;
  for (auto _ : state) {
    if (!memo.SaveTo(dir.filePath("log.txt"))) state.SkipWithError("the log was not saved");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(state.range(0)) * 53);
}
BENCHMARK(BM_SaveLines)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
