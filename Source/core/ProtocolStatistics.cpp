/*
 * Turns each statistics command into a page and fills its eleven value lines from counters the
 * platform reads once. StatisticsPageOf finds the page, and ReadStatisticsValues picks the
 * platform read for the command. It hands the record to a per-protocol maker, or to EmptyValues
 * when the read fails. Index n of the values belongs to label id firstStringId + n in kStrings, so
 * each maker leaves nullopt exactly where that id has no text.
 */
#include "core/ProtocolStatistics.h"

#include <algorithm>
#include <iterator>

#include "core/Commands.h"
#include "core/NumberTexts.h"

namespace tarvex {

namespace {

// Both ICMP pages share the labels at 400 and differ only in reading the in or the out counters.
// Lookups go by command, so the order here does not matter.
constexpr StatisticsPage kPages[] = {
    {cmd::IpStats, "Internet Протокол", 200},
    {cmd::TcpStats, "Контроль управления Передачи.", 300},
    {cmd::IcmpInStats, "Internet Контроль Сообщен(Получен.)", 400},
    {cmd::IcmpOutStats, "Internet Конт-ль Сообщ-я (Посл)", 400},
    {cmd::UdpStats, "Протокол датаграмы....", 500},
};

struct StringEntry {
    int id;
    const char* text;
};

// The ids left out have no text.
constexpr StringEntry kStrings[] = {
    {200, "Посланные Пакеты"},
    {201, "Полученные Пакеты"},
    {203, "Ошибки Заголовка"},
    {204, "Ошибки Адреса"},
    {205, "Неизвестный протокол"},
    {206, "Нет маршрута к хосту"},
    {208, "Действие как шлюз"},
    {209, "ПоУмолчанию TTL (Время--жизни)"},
    {210, "Блокировка времени повторной сборки Фрагмента"},
    {300, "Посланные Сегменты"},
    {301, "Полученные Сегменты"},
    {303, "Используемый Алгоритм Блокировки времени"},
    {304, "Максимально подключений TCP"},
    {306, "Неудавшиеся подключения"},
    {307, "Повторно переданные сегменты"},
    {400, "Адресат Недостижим"},
    {401, "Время Превышено"},
    {402, "Проблемный Параметр"},
    {403, "Источник Гасится"},
    {404, "Переадресовать"},
    {405, "Эхо"},
    {406, "Эхо Ответ"},
    {407, "Печать Времени"},
    {408, "Ответ Печати Времени"},
    {409, "Маска Адреса"},
    {410, "Ответ Маски Адреса"},
    {500, "Посланные Датаграммы"},
    {501, "Полученные Датаграммы"},
    {503, "Датаграммы Вход/Выход сервис"},
    {504, "Датаграммы с ошибками"},
};

// The forwarding value ForwardingText shows as Yes; every other value, 0 included, shows as No.
constexpr uint64_t kForwarding = 1;

StatisticsValues IpValues(const IpStatistics& s) {
    return {NumberText(s.outRequests),
            NumberText(s.inReceives),
            std::nullopt,
            NumberText(s.inHdrErrors),
            NumberText(s.inAddrErrors),
            NumberText(s.inUnknownProtos),
            NumberText(s.outNoRoutes),
            std::nullopt,
            ForwardingText(s.forwarding),
            NumberText(s.defaultTtl),
            NumberText(s.reasmTimeout)};
}

StatisticsValues TcpValues(const TcpStatistics& s) {
    return {NumberText(s.outSegs),
            NumberText(s.inSegs),
            std::nullopt,
            RtoAlgorithmText(s.rtoAlgorithm),
            MaxConnText(s.maxConn),
            std::nullopt,
            NumberText(s.attemptFails),
            NumberText(s.retransSegs),
            std::nullopt,
            std::nullopt,
            std::nullopt};
}

// All eleven ids from 400 to 410 have labels, so every line is written; the same maker serves the
// in and the out page.
StatisticsValues IcmpValues(const IcmpCounts& c) {
    return {NumberText(c.destUnreachs), NumberText(c.timeExcds),   NumberText(c.parmProbs),
            NumberText(c.srcQuenchs),   NumberText(c.redirects),   NumberText(c.echos),
            NumberText(c.echoReps),     NumberText(c.timestamps),  NumberText(c.timestampReps),
            NumberText(c.addrMasks),    NumberText(c.addrMaskReps)};
}

StatisticsValues UdpValues(const UdpStatistics& s) {
    // Default-constructed, every line is nullopt; only the four with labels 500, 501, 503 and 504
    // are set.
    StatisticsValues values;
    values[0] = NumberText(s.outDatagrams);
    values[1] = NumberText(s.inDatagrams);
    values[3] = NumberText(s.noPorts);
    values[4] = NumberText(s.inErrors);
    return values;
}

// The lines a page writes, each empty: what a failed read shows.
StatisticsValues EmptyValues(const StatisticsPage& page) {
    StatisticsValues values;
    for (std::size_t n = 0; n < kStatisticsLines; ++n) {
        if (StatisticsString(page.firstStringId + static_cast<int>(n))) values[n] = std::string();
    }
    return values;
}

template <class Record, class Make>
StatisticsValues ValuesOr(const StatisticsPage& page, const std::optional<Record>& record,
                          Make make) {
    return record ? make(*record) : EmptyValues(page);
}

}  // namespace

const StatisticsPage* StatisticsPageOf(int command) {
    const auto it =
        std::find_if(std::begin(kPages), std::end(kPages),
                     [command](const StatisticsPage& p) { return p.command == command; });
    return it == std::end(kPages) ? nullptr : &*it;
}

// Ids absent from kStrings, such as 202, give nullptr.
const char* StatisticsString(int stringId) {
    const auto it = std::find_if(std::begin(kStrings), std::end(kStrings),
                                 [stringId](const StringEntry& e) { return e.id == stringId; });
    return it == std::end(kStrings) ? nullptr : it->text;
}

StatisticsValues ReadStatisticsValues(int command, Platform& platform) {
    const StatisticsPage* page = StatisticsPageOf(command);
    // An unknown command gives all eleven lines nullopt without calling the platform.
    if (!page) return {};
    switch (command) {
        case cmd::IpStats:
            return ValuesOr(*page, platform.ReadIpStatistics(), IpValues);
        case cmd::TcpStats:
            return ValuesOr(*page, platform.ReadTcpStatistics(), TcpValues);
        case cmd::UdpStats:
            return ValuesOr(*page, platform.ReadUdpStatistics(), UdpValues);
        case cmd::IcmpInStats:
            return ValuesOr(*page, platform.ReadIcmpStatistics(),
                            [](const IcmpStatistics& s) { return IcmpValues(s.in); });
        // Only IcmpOutStats gets here, because the page lookup above has already refused every
        // command outside the five.
        default:
            return ValuesOr(*page, platform.ReadIcmpStatistics(),
                            [](const IcmpStatistics& s) { return IcmpValues(s.out); });
    }
}

const char* ForwardingText(uint64_t forwarding) {
    return forwarding == kForwarding ? stats_text::kYes : stats_text::kNo;
}

const char* RtoAlgorithmText(uint64_t algorithm) {
    // Values 2, 3 and 4 have names; any other value, 1 included, shows Unknown.
    switch (algorithm) {
        case 2:
            return stats_text::kConstant;
        case 3:
            return stats_text::kMilStd1778;
        case 4:
            return stats_text::kVanJacobson;
        default:
            return stats_text::kUnknown;
    }
}

std::string MaxConnText(int64_t maxConn) {
    // The dynamic marker is checked before the cast; every other value is printed as a number.
    if (maxConn == kTcpMaxConnDynamic) return stats_text::kDynamic;
    return NumberText(static_cast<uint64_t>(maxConn));
}

}  // namespace tarvex
