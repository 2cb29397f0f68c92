#pragma once

// The process's resident memory, for benchmarks that report bytes per item.

#include <fstream>
#include <string>

namespace capmon::bench {

// VmRSS of this process in KiB; 0 when /proc does not say.
inline long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace capmon::bench
