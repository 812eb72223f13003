/*
 * Maps a window kind and a control identifier to a pop-up help topic, and hands out the topic list
 * and the contents and index pages as spans over constant tables. Labels of the statistics and
 * host-information windows are found in a table of triples, the two ICMP pages map their labels by
 * arithmetic, and options controls map by subtracting a base once they are found in an allow list.
 * Any pair not covered gives 0. The tables have static storage, so the spans stay valid after the
 * calls return.
 */
#include "core/HelpTopics.h"

#include <algorithm>

#include "core/Commands.h"
#include "core/Controls.h"

namespace tarvex {
namespace {

// A window kind, a control identifier in it, and the topic that pair opens.
struct ContextRow {
    int kind;
    int control;
    int context;
};

// Labels only: blank lines and value fields have no topic.
constexpr ContextRow kContexts[] = {
    {cmd::IpStats, 100, 1},      {cmd::IpStats, 101, 2},      {cmd::IpStats, 103, 3},
    {cmd::IpStats, 104, 4},      {cmd::IpStats, 105, 5},      {cmd::IpStats, 106, 6},
    {cmd::IpStats, 108, 7},      {cmd::IpStats, 109, 8},      {cmd::IpStats, 110, 9},
    {cmd::TcpStats, 100, 10},    {cmd::TcpStats, 101, 11},    {cmd::TcpStats, 103, 12},
    {cmd::TcpStats, 104, 13},    {cmd::TcpStats, 106, 14},    {cmd::TcpStats, 107, 15},
    {cmd::UdpStats, 100, 16},    {cmd::UdpStats, 101, 17},    {cmd::UdpStats, 103, 18},
    {cmd::UdpStats, 104, 19},    {kHostInfoHelpKind, 31, 31}, {kHostInfoHelpKind, 1007, 32},
    {kHostInfoHelpKind, 33, 33}, {kHostInfoHelpKind, 34, 34}, {kHostInfoHelpKind, 35, 35},
    {kHostInfoHelpKind, 52, 52},
};

// Both ICMP pages, received and sent: labels 100 to 110 are topics 20 to 30.
constexpr int kIcmpFirstLabel = 100;
constexpr int kIcmpLastLabel = 110;
constexpr int kIcmpFirstContext = 20;

// The options controls that have a topic. 1743 and 1744 stand for a control on two pages
// each; their topics speak of both.
constexpr int kOptionsControls[] = {
    ctl::GeneralMinimizeOnClose, ctl::GeneralStartInTray,
    ctl::ListServiceNames,       ctl::ListLocalhostNames,
    ctl::ListAutoRefresh,        ctl::GeneralAlwaysOnTop,
    ctl::ListAutoPause,          ctl::FilterShowUdp,
    ctl::LookupRefreshOnResolve, ctl::LookupLimit,
    ctl::LookupAutoResolve,
};

// RoutedHelpContexts returns this list as is; it is not in ascending order and skips some numbers.
constexpr int kRoutedContexts[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                   33, 34, 35, 52, 37, 38, 39, 41, 42, 43, 44, 45, 49, 50, 51};

constexpr HelpEntry kContents[] = {
    {"Tarvex: обзор", "index.html"},
    {"Список подключений", "list.html"},
    {"Команды, меню и клавиши", "commands.html"},
    {"Фильтры", "filters.html"},
    {"Снимок списка", "snapshot.html"},
    {"Конфигурация", "options.html"},
    {"Имена хостов и кэш", "lookups.html"},
    {"Пинг, Webserver и информация о хосте", "tools.html"},
    {"Статистика", "statistics.html"},
    {"Базы данных сервисов и стран", "databases.html"},
    {"Установка и запуск", "install.html"},
};

// A page may carry an anchor after '#', and several keywords may share one, as two do with
// options.html#list.
constexpr HelpEntry kIndex[] = {
    {"Always on top (Всегда поверх окон)", "options.html#general"},
    {"F1", "commands.html#keys"},
    {"ICMP", "statistics.html#icmp"},
    {"IP статистика", "statistics.html#ip"},
    {"TCP статистика", "statistics.html#tcp"},
    {"UDP статистика", "statistics.html#udp"},
    {"Webserver", "tools.html#web"},
    {"cp1251", "snapshot.html#format"},
    {"Авто-обновление", "options.html#list"},
    {"Авто-пауза", "options.html#list"},
    {"Виды списка", "list.html#views"},
    {"Закрыть подключение", "commands.html#row"},
    {"Интерфейсы", "statistics.html#interfaces"},
    {"Клавиши", "commands.html#keys"},
    {"Код страны", "databases.html#countries"},
    {"Командная строка", "install.html#cli"},
    {"Конфигурация", "options.html"},
    {"Кэш имён", "lookups.html#cache"},
    {"Настройки, где хранятся", "install.html#settings"},
    {"Пауза", "list.html#pause"},
    {"Пинг", "tools.html#ping"},
    {"Поиск имён хостов", "lookups.html"},
    {"Сервисы (порты)", "databases.html#services"},
    {"Снимок", "snapshot.html"},
    {"Трей", "list.html#tray"},
    {"Фильтр порта", "filters.html#ports"},
    {"Фильтр хоста", "filters.html#host"},
};

}  // namespace

int HelpContextNumber(int kind, int control) {
    // The ICMP pages are tested before the table, and a control outside 100..110 on them falls
    // through to the table search.
    if ((kind == cmd::IcmpInStats || kind == cmd::IcmpOutStats) && control >= kIcmpFirstLabel &&
        control <= kIcmpLastLabel) {
        // Example: label 103 on either ICMP page gives 20 + (103 - 100) = 23.
        return kIcmpFirstContext + (control - kIcmpFirstLabel);
    }
    const auto it =
        std::find_if(std::begin(kContexts), std::end(kContexts),
                     [&](const ContextRow& r) { return r.kind == kind && r.control == control; });
    // A linear search in which the first matching row wins.
    return it == std::end(kContexts) ? 0 : it->context;
}

int OptionsHelpContextNumber(int control) {
    // Only membership in kOptionsControls gives a topic; any other control returns 0 rather than a
    // number derived from its identifier.
    const bool known = std::find(std::begin(kOptionsControls), std::end(kOptionsControls),
                                 control) != std::end(kOptionsControls);
    // Example: a listed control with identifier 1743 gives topic 43.
    return known ? control - kOptionsHelpBase : 0;
}

std::span<const int> RoutedHelpContexts() { return kRoutedContexts; }

std::string HelpPopupName(int contextNumber) {
    // Only formats the name and checks the number against no table: 7 gives "popup/7.html".
    return "popup/" + std::to_string(contextNumber) + ".html";
}

std::span<const HelpEntry> HelpContents() { return kContents; }

std::span<const HelpEntry> HelpIndex() { return kIndex; }

}  // namespace tarvex
