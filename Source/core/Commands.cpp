/*
 * Holds the program's menus, pop-ups, accelerators, toolbar layout, menu-help lines and tool tips
 * as plain data for the window to turn into widgets. Each menu builder runs once, on the first
 * call to its accessor, and that accessor's function-local static then hands out the same object
 * for the rest of the run. A toolbar drop-down entry names a menu resource, which
 * ToolbarDropDownMenu maps back to a built menu. Tool tips are looked up in the menu-help table by
 * command number, and IsCommandBuilt checks a command against the fixed list of commands this
 * build implements.
 */
#include "core/Commands.h"

#include <algorithm>
#include <utility>

#include "core/HistoryRecorder.h"

namespace tarvex {
namespace {

// Item gives a command entry, Separator an entry with only the separator flag, and Submenu a
// titled entry with command 0 that owns its children.
MenuItem Item(int command, std::string_view text, bool greyed = false) {
    MenuItem item;
    item.command = command;
    item.text = text;
    item.greyed = greyed;
    return item;
}

MenuItem Separator() {
    MenuItem item;
    item.separator = true;
    return item;
}

MenuItem Submenu(std::string_view text, std::vector<MenuItem> items) {
    MenuItem item;
    item.text = text;
    item.submenu = std::move(items);
    return item;
}

// Top-level submenus in menu-bar order. In this menu each label after "\t" names the key bound to
// the same command in kAccelerators.
std::vector<MenuItem> BuildMainMenu() {
    return {
        Submenu("Файл",
                {Item(cmd::Snapshot, "Сохранить Снимок...\tCtrl+S"), Item(cmd::Exit, "Выход")}),
        Submenu("Вид", {Item(cmd::Pause, "Пауза\tF6"), Item(cmd::Resume, "Дальше\tF7"), Separator(),
                        Item(cmd::ViewAll, "Все Соединения\tAlt+1"),
                        Item(cmd::ViewListening, "Только Слушать\tAlt+2"),
                        Item(cmd::ViewEstablished, "Только Установленые\tAlt+3"),
                        Item(cmd::ViewTransient, "Только Переходные\tAlt+4"), Separator(),
                        Submenu("Windows", {Item(cmd::Toolbar, "Инструменты")}), Separator(),
                        Item(cmd::KeepHistory, history::text::kKeepHistoryItem),
                        Item(cmd::History, history::text::kHistoryItem), Separator(),
                        Item(cmd::Refresh, "Обновить \t F5")}),
        Submenu("Статистика",
                {Item(cmd::IpStats, "&IP Статистика..."), Item(cmd::TcpStats, "&TCP Статистика..."),
                 Item(cmd::UdpStats, "&UDP Статистика..."),
                 Item(cmd::IcmpOutStats, "Посланные ICMP Статистика..."),
                 Item(cmd::IcmpInStats, "Полученые ICMP Статистика..."), Separator(),
                 Item(cmd::Interfaces, "Интерфейс Статистика...")}),
        Submenu("Базы данных",
                {Item(cmd::HostCacheMenu, "Кэш..."), Item(cmd::Services, "Сервис..."),
                 Item(cmd::Countries, "Код Страны...")}),
        Submenu("Инструменты",
                {Item(cmd::Filters, "Фильтры...\tCtrl+F"), Item(cmd::Options, "Опции...")}),
        Submenu("Справка", {Item(cmd::Help, "Справка  Tarvex\tF1"), Separator(),
                            Item(cmd::About, "О-Программе...")}),
    };
}

// In the resource every item but "switch off all filters" starts greyed.
MenuItem BuildRowContextMenu() {
    // A named constant so each greyed entry reads as such; FiltersOff alone takes the default
    // false.
    constexpr bool kGreyed = true;
    return Submenu(
        "Функции",
        {Item(cmd::Ping, "Пинг Хост", kGreyed), Item(cmd::Resolve, "Поиск Хоста", kGreyed),
         Item(cmd::WebQuery, "Запрос Webserver", kGreyed),
         Item(cmd::CloseConnection, "Закрыть Подключение", kGreyed), Separator(),
         Item(cmd::FiltersOff, "Отключить Все Фильтры"),
         Item(cmd::CopyHost, "Копировать в Буфер обмена", kGreyed), Separator(),
         Item(cmd::WatchHost, "Наблюдать Только Этот Хост", kGreyed)});
}

MenuItem BuildTrayMenu() {
    // The tray pop-up; its Alt+F4 label has no entry in kAccelerators.
    return Submenu("&Tarvex",
                   {Item(cmd::ShowWindow, "Показать окно..."), Separator(),
                    Item(cmd::Options, "Конфигурация..."), Item(cmd::About, "О-Программе..."),
                    Item(cmd::Exit, "Выход\tAlt+F4")});
}

MenuItem BuildStatisticsDropDown() {
    return Submenu("Инфо",
                   {Item(cmd::IpStats, " IP Информация"), Item(cmd::TcpStats, " TCP Информация"),
                    Item(cmd::UdpStats, " UDP Информация"),
                    Item(cmd::IcmpOutStats, " ICMP Посланная информация"),
                    Item(cmd::IcmpInStats, " ICMP Принятая информация")});
}

MenuItem BuildDatabasesDropDown() {
    return Submenu("Базы данных", {Item(cmd::Services, "Сервис База данных..."),
                                   Item(cmd::Countries, "Код Страны База данных...")});
}

// Key names mapped to commands; Ctrl+D is bound to NoAction, which kBuiltCommands lists as built.
constexpr Accelerator kAccelerators[] = {
    {"Alt+1", cmd::ViewAll},
    {"Alt+2", cmd::ViewListening},
    {"Alt+3", cmd::ViewEstablished},
    {"Alt+4", cmd::ViewTransient},
    {"Ctrl+D", cmd::NoAction},
    {"Ctrl+F", cmd::Filters},
    {"Ctrl+S", cmd::Snapshot},
    {"F1", cmd::Help},
    {"F5", cmd::Refresh},
    {"F6", cmd::Pause},
    {"F7", cmd::Resume},
};

using Style = ToolbarEntry::Style;
// Shared separator with command 0 and menu 0, as ToolbarEntry requires; Image::Error only fills a
// field a separator does not use.
constexpr ToolbarEntry kSeparator{Style::Separator, Image::Error, 0, 0};
// Thirteen entries, matching the fixed extent of the span ToolbarEntries returns. Each drop-down
// carries the resource number that ToolbarDropDownMenu resolves; every other entry carries 0.
constexpr ToolbarEntry kToolbar[13] = {
    {Style::Button, Image::Refresh, cmd::Refresh, 0},
    kSeparator,
    {Style::DropDown, Image::Interfaces, cmd::InterfaceButton, kStatisticsDropDown},
    kSeparator,
    {Style::Button, Image::Resolve, cmd::Resolve, 0},
    {Style::Button, Image::CloseConnection, cmd::CloseConnection, 0},
    {Style::Button, Image::Ping, cmd::Ping, 0},
    {Style::Button, Image::WebQuery, cmd::WebQuery, 0},
    {Style::Button, Image::Copy, cmd::CopyHost, 0},
    kSeparator,
    {Style::DropDown, Image::HostCache, cmd::HostCacheButton, kDatabasesDropDown},
    kSeparator,
    {Style::Button, Image::Options, cmd::Options, 0},
};

// The literal numbers are those of the cmd enum, e.g. 1106 is Services and 40009 is
// CloseConnection. The size is fixed at kMenuHelpRows, so a 32nd row does not compile, and a
// missing row would leave a value-initialised row with command 0 and a null text.
constexpr MenuHelpRow kMenuHelp[kMenuHelpRows] = {
    {1106, "Показать базу сервиса        "},
    {1701, "Показать базу кода стран         "},
    {1901, "Показать кэш разрешенных имен хоста               "},
    {1100, "Показать статистику Internet протокола        "},
    {1101, "Показать статистику протокола управления передачкй        "},
    {1102, "Display statistics about the Internet Control Message Protocol"},
    {1103, "Display statistics about the Internet Control Message Protocol"},
    {1104, "Показать статистику Датаграммы протокола пользова-я"},
    {40005, "Добавить/Удалить порт и фильтр    "},
    {1507, "Окно параметров настройки.."},
    {704, "Информация о пограмме                     "},
    {756, "Временно остановить обновление списка подключений       "},
    {755, "Возврат в состояние до паузы    "},
    {727, "Смотреть Tarvex Справку   "},
    {724, "Выход из прогр. "},
    {2016, "Диалоги Интерфейсов          "},
    {40004, "Определить сервер сети в отдаленном хосте       "},
    {1207, "Запрос хоста для измерения Скорости и/или состоян-я"},
    {1209, "Перевести пунктирный IP в символы      "},
    {1212, "Имя хоста в Буфер обмена  "},
    {40009, "Закрыть выбранное подключение    "},
    {40006, "Наблюдать трафик только выбранного   IP"},
    {40001, "Создать снимок текущих подключений          "},
    {741, "Обновить снимок подключений    "},
    {40008, "Отключ.Фильтры порта и хоста "},
    {40024, "Показ всех соединен"},
    {40019, "Показ только прослушиваемого  "},
    {40020, "Показ только установленных подключ-й"},
    {40021, "Показ только Закрытие/Ожидание подкл-й"},
    {cmd::KeepHistory, "Записывать увиденные подключения в историю"},
    {cmd::History, "Поиск в истории подключений по времени"},
};

// Buttons whose tool tip is the menu help of their own command.
constexpr int kToolTipFromMenuHelp[] = {cmd::Ping,    cmd::Resolve,  cmd::CopyHost,
                                        cmd::Options, cmd::WebQuery, cmd::CloseConnection};

// Order carries no meaning: IsCommandBuilt scans the list linearly.
constexpr int kBuiltCommands[] = {cmd::Exit,
                                  cmd::ShowWindow,
                                  cmd::Refresh,
                                  cmd::Resume,
                                  cmd::Pause,
                                  cmd::NoAction,
                                  cmd::Toolbar,
                                  cmd::ViewAll,
                                  cmd::ViewListening,
                                  cmd::ViewEstablished,
                                  cmd::ViewTransient,
                                  cmd::Filters,
                                  cmd::WatchHost,
                                  cmd::FiltersOff,
                                  cmd::CloseConnection,
                                  cmd::CopyHost,
                                  cmd::IpStats,
                                  cmd::TcpStats,
                                  cmd::IcmpInStats,
                                  cmd::IcmpOutStats,
                                  cmd::UdpStats,
                                  cmd::InterfaceButton,
                                  cmd::Interfaces,
                                  cmd::Resolve,
                                  cmd::HostInfo,
                                  cmd::HostCacheMenu,
                                  cmd::HostCacheButton,
                                  cmd::Services,
                                  cmd::Countries,
                                  cmd::Snapshot,
                                  cmd::Options,
                                  cmd::Help,
                                  cmd::About,
                                  cmd::Ping,
                                  cmd::WebQuery,
                                  cmd::KeepHistory,
                                  cmd::History};

// Linear search over anything std::begin and std::end accept, here the fixed arrays above.
template <class Range>
bool Contains(const Range& range, int value) {
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

}  // namespace

// Built on the first call; later calls return the same object, so the reference stays valid for
// the rest of the run.
const std::vector<MenuItem>& MainMenu() {
    static const std::vector<MenuItem> menu = BuildMainMenu();
    return menu;
}

const MenuItem& TrayMenu() {
    static const MenuItem menu = BuildTrayMenu();
    return menu;
}

const MenuItem& RowContextMenu() {
    static const MenuItem menu = BuildRowContextMenu();
    return menu;
}

// Any other resource number, including the 0 that button entries carry, gets an empty MenuItem
// rather than a null.
const MenuItem& ToolbarDropDownMenu(int resource) {
    static const MenuItem statistics = BuildStatisticsDropDown();
    static const MenuItem databases = BuildDatabasesDropDown();
    static const MenuItem none;
    if (resource == kStatisticsDropDown) return statistics;
    if (resource == kDatabasesDropDown) return databases;
    return none;
}

// Views over constant arrays with static storage, so the spans never dangle.
std::span<const Accelerator> Accelerators() { return kAccelerators; }

std::span<const ToolbarEntry, 13> ToolbarEntries() { return kToolbar; }

std::span<const MenuHelpRow, kMenuHelpRows> MenuHelpTable() { return kMenuHelp; }

// Returns the first row with the command, so an earlier duplicate wins; nullptr when no row
// matches.
const char* MenuHelpText(int command) {
    auto it = std::find_if(std::begin(kMenuHelp), std::end(kMenuHelp),
                           [command](const MenuHelpRow& row) { return row.command == command; });
    return it == std::end(kMenuHelp) ? nullptr : it->text;
}

// Refresh and InterfaceButton have fixed English texts, the cache button borrows the HostCacheMenu
// row, and the kToolTipFromMenuHelp buttons use their own rows. Each of these commands has a row
// in kMenuHelp, which is needed because the returned pointer becomes a std::string. Any other
// command gets an empty string.
std::string ToolTipText(int command) {
    if (command == cmd::Refresh) return "Forces an update of the list of connections (F5)";
    if (command == cmd::InterfaceButton) return "Displays statistics on network interfaces";
    // The cache button shares the cache menu item's help.
    if (command == cmd::HostCacheButton) return MenuHelpText(cmd::HostCacheMenu);
    if (Contains(kToolTipFromMenuHelp, command)) return MenuHelpText(command);
    return {};
}

// True only for commands in kBuiltCommands; e.g. cmd::Snapshot is listed, while 0 is not.
bool IsCommandBuilt(int command) { return Contains(kBuiltCommands, command); }

}  // namespace tarvex
