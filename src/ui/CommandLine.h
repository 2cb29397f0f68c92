#pragma once

// capmon's own command-line options. Qt's options (-platform, -display, ...)
// are recognised and left for Qt.

#include <cstdint>
#include <string>
#include <vector>

#include "hidlib/SimulatedBoard.h"

namespace capmon {

inline constexpr double kDefaultSimulatedHz = 100;
inline constexpr double kMaxSimulatedHz = SimulatedBoard::kMaxHz;

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  bool simulate = false;
  double simulatedHz = kDefaultSimulatedHz;
  std::string recordPath;  // empty: no recording; "-": standard output
  bool recordOverwrite = false;
  std::string error;  // for Action::Error

  // Benchmark runs (bench/README.md): measure for benchSeconds once the
  // window has painted and settled, print the figures and quit; 0 quits at
  // the first painted frame. Off when negative.
  double benchSeconds = -1;
  std::uint64_t benchPreload = 0;  // points put into each series before the start
  bool benchWithoutMemo = false;   // the memo closed and not fed: the rest of the program
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string Usage(const std::string& program);

}  // namespace capmon
