/*
 * Holds the ids that decide whether a device is the board, and the texts its events show.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace capmon {

inline constexpr std::uint32_t BOARD_VENDOR_ID = 3260;  // 0x0CBC
inline constexpr std::uint32_t BOARD_PRODUCT_ID = 291;  // 0x0123
// Compared exactly, case included; any difference raises the warning.
inline constexpr std::string_view BOARD_PRODUCT_NAME = "Glimmerton Cap. Sensor";

inline constexpr std::string_view kWrongBoardWarning = "The USB interface board is not correct";
inline constexpr std::string_view kGoodByeText = "Good Bye ..";

}  // namespace capmon
