#pragma once

// capmon's own command-line options. Qt's options (-platform, -display, ...)
// are recognised and left for Qt.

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
  std::string error;  // for Action::Error
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string Usage(const std::string& program);

}  // namespace capmon
