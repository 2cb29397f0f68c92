// End-to-end throughput: the real form, on the real message path, fed by the
// simulated board at a given rate for a given time. Reports how many reports
// the window took per second, how long it needed to catch up once the board
// stopped, and the memory per report.
//
// Usage: capmon_throughput [HZ [SECONDS]]   (runs offscreen unless told otherwise)

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ResidentMemory.h"
#include "device/BoardIdentity.h"
#include "hidlib/SimulatedBoard.h"
#include "platform/Application.h"
#include "ui/Unit1.h"

namespace capmon {
namespace {

using bench::ResidentKiB;

int Run(int argc, char** argv) {
  const double hz = argc > 1 ? std::atof(argv[1]) : 20000;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  std::atomic<std::size_t> posted{0};
  SimulatedBoard board(
      [&](WindowHandle w, std::uint32_t m, std::uint32_t wp, std::uint32_t lp) {
        if (wp == HID_DATA_READY) posted.fetch_add(1, std::memory_order_relaxed);
        return PostMessage(w, m, wp, lp);
      },
      {hz, 1});
  int one = 1;
  char name[] = "capmon_throughput";
  char* args[] = {name, nullptr};
  TApplication app(one, args);
  app.Initialize();
  TForm1* form = nullptr;
  app.CreateForm(form, board);
  const long startKiB = ResidentKiB();

  QElapsedTimer clock;
  clock.start();
  std::size_t handledAtStop = 0;
  std::size_t postedAtStop = 0;
  qint64 stopMs = 0;
  QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, [&] {
    stopMs = clock.elapsed();
    handledAtStop = form->Series1->Count();
    board.SetReadNotify(board.GetHandle(BOARD_VENDOR_ID, BOARD_PRODUCT_ID), kLongFalse);
    postedAtStop = posted.load();
    auto* drain = new QTimer(form);
    QObject::connect(drain, &QTimer::timeout, [&, drain] {
      if (form->Series1->Count() < postedAtStop) return;
      drain->stop();
      const double runSeconds = static_cast<double>(stopMs) / 1000.0;
      const double catchUp = static_cast<double>(clock.elapsed() - stopMs) / 1000.0;
      const long grownKiB = ResidentKiB() - startKiB;
      std::printf(
          "rate %.0f Hz for %.2f s: %zu reports posted, %zu handled by the end (%.0f/s),\n"
          "caught up %.3f s after the board stopped; memo lines %lld;\n"
          "memory grew %ld KiB = %.0f bytes per report\n",
          hz, runSeconds, postedAtStop, handledAtStop,
          static_cast<double>(handledAtStop) / runSeconds, catchUp,
          static_cast<long long>(form->Memo1->LineCount()), grownKiB,
          1024.0 * static_cast<double>(grownKiB) / static_cast<double>(postedAtStop));
      form->close();
    });
    drain->start(10);
  });
  return app.Run();
}

}  // namespace
}  // namespace capmon

int main(int argc, char** argv) { return capmon::Run(argc, argv); }
