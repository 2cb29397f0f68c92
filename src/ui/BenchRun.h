#pragma once

// A benchmark run of the whole program (capmon --simulate=HZ --bench=S): the
// real window on the real message path, measured from inside so that the
// figures cover exactly the time the board ran. Prints one line of
// key=value figures at each step on standard output:
//   bench: started first_frame_unix_ns=...
//   bench: measuring                 (after the window settled)
//   bench: measured cpu_s=... wall_s=... reports=... frames=... ...
//   bench: kept sent=... lines=... last_counter=... missing=... out_of_order=...
// and closes the window. bench/README.md explains the figures.

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "hid/cUSBInterface.h"

namespace capmon {

class TForm1;
struct CommandLine;

class BenchRun : public QObject {
 public:
  // `sent` counts the reports the board posted. The run starts once the form
  // paints for the first time.
  BenchRun(TForm1& form, cUSBInterface& board, const CommandLine& options,
           std::shared_ptr<const std::atomic<std::uint64_t>> sent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Clock = std::chrono::steady_clock;

  void Preload(std::uint64_t points, double hz);
  void FirstFrame();
  void BeginMeasuring();
  void EndMeasuring();
  void Drain();
  void CheckMemo();
  std::uint64_t Handled() const;

  TForm1& m_form;
  cUSBInterface& m_board;
  const double m_seconds;
  const bool m_checkMemo;
  std::uint64_t m_preloaded = 0;
  std::shared_ptr<const std::atomic<std::uint64_t>> m_sent;
  bool m_painted = false;

  double m_cpuStart = 0;
  Clock::time_point m_wallStart;
  std::uint64_t m_handledStart = 0;
  std::uint64_t m_sentTotal = 0;
};

}  // namespace capmon
