#pragma once
// Texts shared by several parts of the program.

namespace tarvex {

inline constexpr const char* kProductName = "Tarvex";
inline constexpr const char* kProductVersionText = "Tarvex 1.6";
inline constexpr const char* kBuildDateText = "Oct 22 2001";

// Shown at start when the interface font cannot show the program's texts; the address of the
// system's maker follows it, then ".\n".
inline constexpr const char* kMissingFontWarning =
    "... Tahoma Шрифт Отсутствует в этой системе...\n\nTarvex будет функционировать,но некоторые "
    "надписи будут выглядеть неправильно.Обратитесь для решения проблемы в  ..... ";
inline constexpr const char* kSystemMakerAddress = "https://www.debian.org/";

// Said instead of starting when no folder of the user's own can hold the single-instance socket.
inline constexpr const char* kNoPrivateRuntimeFolder =
    "Tarvex не запущен: нет личной папки для сокета (XDG_RUNTIME_DIR не задан, а папка во "
    "временной папке не принадлежит пользователю или доступна другим).";

// The end of a run whose settings were not written; the place and the reason follow.
inline constexpr const char* kSettingsNotSaved = "Настройки не сохранены в ";
// The end of a run whose stored settings could not be read at start; the place follows.
inline constexpr const char* kSettingsUnreadKept =
    "Настройки не сохранены: при запуске не удалось прочитать ";
inline constexpr const char* kSettingsUnreadKeptEnd = ", файл оставлен без изменений.";

// The command line (--help, --version).
inline constexpr const char* kCommandLineDescription =
    "Tarvex: монитор сетевых подключений. Показывает подключения TCP и слушающие порты UDP.";
inline constexpr const char* kHelpOptionText = "Показать эту справку и выйти.";
inline constexpr const char* kVersionOptionText = "Показать версию и выйти.";
inline constexpr const char* kCommandLineUnexpected = "лишние аргументы:";
inline constexpr const char* kCommandLineTryHelp = "Подробнее: tarvex --help";

// The extended view's quick filter field, while it is empty.
inline constexpr const char* kQuickFilterPlaceholder = "Быстрый фильтр (Ctrl+L или /)";

// A row command that works on IPv4 hosts only, given an IPv6 row: the address follows.
inline constexpr const char* kIpv4OnlyCommand = "Команда только для адресов IPv4, не для %s";

}  // namespace tarvex
