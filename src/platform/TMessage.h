#pragma once

// The message record handed by reference to the application window's hooks.

#include <cstdint>

namespace capmon {

struct TMessage {
  std::uint32_t Msg = 0;
  std::uint32_t WParam = 0;
  std::uint32_t LParam = 0;
  std::uint32_t Result = 0;
};

}  // namespace capmon
