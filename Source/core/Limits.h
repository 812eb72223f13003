#pragma once
// Lengths that several parts of the program cut texts to, and the source lines that a fatal
// report names. Each is written here once and used from here.

#include <cstddef>

namespace tarvex {

// Texts, in bytes of UTF-8 (cut on a character boundary, see CutUtf8).
inline constexpr std::size_t kStatusTextMax = 511;
inline constexpr std::size_t kTrayTipMax = 63;
inline constexpr std::size_t kMaxColumnText = 255;
inline constexpr std::size_t kHostTextMax = 127;
// The system's text for an error.
inline constexpr std::size_t kErrorTextMax = 255;

// Rows the window holds for another host: the size the list is measured to handle well. A host
// with more is shown with this many and a message saying so.
inline constexpr std::size_t kRemoteRowLimit = 200000;

// Lines named by the fatal report, with the file title that goes with them.
namespace fatal_line {
inline constexpr int kInitTimers = 235;    // Init
inline constexpr int kRebuildUdp = 169;    // Supplement
inline constexpr int kRebuildTcp = 178;    // Supplement
inline constexpr int kTimers = 416;        // Supplement
inline constexpr int kProbeTcp = 514;      // Supplement
inline constexpr int kCountUdp = 535;      // Supplement
inline constexpr int kCountTcp = 544;      // Supplement
inline constexpr int kPrimaryWindow = 91;  // Tarvex
}  // namespace fatal_line

}  // namespace tarvex
