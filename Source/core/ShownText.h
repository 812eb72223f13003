#pragma once
// Text from outside (program names, host names, banners, a remote host's rows, ssh's words) as
// the window shows it: nothing in it may move, hide or break what is around it.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvex {

// `text` with what would not show as itself made visible, one character for one:
// - C0 controls and DEL as their control pictures (U+2400-U+241F, U+2421): a newline shows as
//   "␊", an escape as "␛";
// - C1 controls, bidi controls (U+061C, U+200E/F, U+202A-U+202E, U+2066-U+2069), zero-width and
//   other invisible format characters (U+200B-U+200D, U+2060-U+2064, U+FEFF, tags...), line and
//   paragraph separators, and bytes that are not UTF-8 as U+FFFD.
// A zero-width joiner or non-joiner between two letters of a script that joins (Arabic,
// Indic) and a joiner between two pictographs (one emoji of several) are kept: there they
// shape what is seen and hide nothing. A CR that ends the text (the half of a line's end left
// by cutting at its LF) is left out. All else is kept as it is.
std::string ShownText(std::string_view text);

// The same, then cut to at most `maxBytes` bytes on a character boundary: replacing lengthens
// a text, so a field's limit applies to what is shown.
std::string ShownText(std::string_view text, std::size_t maxBytes);

}  // namespace tarvex
