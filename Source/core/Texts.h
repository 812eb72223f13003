#pragma once
// Texts shared by several parts of the program.

namespace tarvex {

inline constexpr const char* kProductName = "Tarvex";
inline constexpr const char* kProductVersionText = "Tarvex 1.6";
inline constexpr const char* kBuildDateText = "Oct 22 2001";

}  // namespace tarvex
