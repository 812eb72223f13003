#pragma once
// The texts of the About box. The rights line, the contact address and the web page are set
// when the program is configured (CMake cache variables TARVEX_RIGHTS_LINE,
// TARVEX_CONTACT_EMAIL and TARVEX_WEB_PAGE).

#include <string>
#include <string_view>

namespace tarvex {

namespace about_text {
inline constexpr const char* kCaption = "О-Программе Tarvex";
inline constexpr const char* kTagline = "Утилита Сетевой информации";
inline constexpr const char* kContactLabel = "Контакт с автором:";
// As the dialog resource writes it: "&&" stands for one "&".
inline constexpr const char* kWebPageLabel = "Модификация && Других инструментов:";
inline constexpr const char* kOk = "OK";
}  // namespace about_text

// "Tarvex 1.6 - Oct 22 2001".
std::string AboutProductLine();
// A new message to `address` with the subject "Tarvex".
std::string ContactMailUrl(std::string_view address);

const char* AboutRightsLine();
const char* AboutContactAddress();
// Empty when the build names no web page: the installed help stands in for it.
const char* AboutWebPage();
// The installed help's first page, relative to the folder of the installed program.
const char* InstalledHelpFromProgram();

}  // namespace tarvex
