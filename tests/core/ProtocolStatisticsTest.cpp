// The five pages of the protocol statistics dialog: titles, labels, blank lines and values.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Commands.h"
#include "core/ProtocolStatistics.h"
#include "fakes/FakePlatform.h"

namespace tarvex::test {
namespace {

// A line as shown: label, then the value or "(blank)" for a line never written.
using Lines = std::vector<std::string>;

// Builds the page as the test compares it: the title, then kStatisticsLines lines. Each line's
// label comes from consecutive string ids starting at firstStringId. A missing label prints as
// empty and a missing value as "(blank)".
Lines PageLines(int command, FakePlatform& platform) {
    const StatisticsPage* page = StatisticsPageOf(command);
    EXPECT_NE(page, nullptr);
    // With no page there is nothing to read. An empty result then fails the comparison instead of
    // dereferencing null.
    if (!page) return {};
    const StatisticsValues values = ReadStatisticsValues(command, platform);
    Lines lines{page->title};
    for (std::size_t n = 0; n < kStatisticsLines; ++n) {
        const char* label = StatisticsString(page->firstStringId + static_cast<int>(n));
        lines.push_back(std::string(label ? label : "") + " | " +
                        (values[n] ? *values[n] : std::string("(blank)")));
    }
    return lines;
}

class ProtocolStatisticsTest : public ::testing::Test {
  protected:
    // Every counter is distinct so a misplaced value shows up. Some values go past 2^31 or 2^32 to
    // catch text that is signed or cut to 32 bits.
    void SetUp() override {
        platform.ipStatistics = IpStatistics{1, 64, 11, 12, 13, 14, 3000000000u, 16, 30};
        platform.tcpStatistics = TcpStatistics{4, 256, 21, 22, 5000000000u, 24};
        platform.udpStatistics = UdpStatistics{31, 32, 33, 4294967296u};
        platform.icmpStatistics = IcmpStatistics{{41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51},
                                                 {61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}};
    }
    FakePlatform platform;
};

// The sent counter leads each page, though it comes later in the values given above. Unlabelled
// lines stay "(blank)" among the values. On the IP page, 1 prints as "Yes" and 64 as the default
// TTL. On the TCP page, 4 becomes the algorithm name.
TEST_F(ProtocolStatisticsTest, EachPageShowsItsTitleLabelsBlankLinesAndValues) {
    const struct {
        int command;
        Lines lines;
    } pages[] = {
        {cmd::IpStats,
         {"Internet Протокол", "Посланные Пакеты | 3000000000", "Полученные Пакеты | 11",
          " | (blank)", "Ошибки Заголовка | 12", "Ошибки Адреса | 13", "Неизвестный протокол | 14",
          "Нет маршрута к хосту | 16", " | (blank)", "Действие как шлюз | Yes",
          "ПоУмолчанию TTL (Время--жизни) | 64",
          "Блокировка времени повторной сборки Фрагмента | 30"}},
        {cmd::TcpStats,
         {"Контроль управления Передачи.", "Посланные Сегменты | 5000000000",
          "Полученные Сегменты | 22", " | (blank)",
          "Используемый Алгоритм Блокировки времени | Van Jacobson",
          "Максимально подключений TCP | 256", " | (blank)", "Неудавшиеся подключения | 21",
          "Повторно переданные сегменты | 24", " | (blank)", " | (blank)", " | (blank)"}},
        {cmd::IcmpInStats,
         {"Internet Контроль Сообщен(Получен.)", "Адресат Недостижим | 41", "Время Превышено | 42",
          "Проблемный Параметр | 43", "Источник Гасится | 44", "Переадресовать | 45", "Эхо | 46",
          "Эхо Ответ | 47", "Печать Времени | 48", "Ответ Печати Времени | 49", "Маска Адреса | 50",
          "Ответ Маски Адреса | 51"}},
        {cmd::IcmpOutStats,
         {"Internet Конт-ль Сообщ-я (Посл)", "Адресат Недостижим | 61", "Время Превышено | 62",
          "Проблемный Параметр | 63", "Источник Гасится | 64", "Переадресовать | 65", "Эхо | 66",
          "Эхо Ответ | 67", "Печать Времени | 68", "Ответ Печати Времени | 69", "Маска Адреса | 70",
          "Ответ Маски Адреса | 71"}},
        {cmd::UdpStats,
         {"Протокол датаграмы....", "Посланные Датаграммы | 4294967296",
          "Полученные Датаграммы | 31", " | (blank)", "Датаграммы Вход/Выход сервис | 32",
          "Датаграммы с ошибками | 33", " | (blank)", " | (blank)", " | (blank)", " | (blank)",
          " | (blank)", " | (blank)"}},
    };
    for (const auto& page : pages) {
        EXPECT_EQ(PageLines(page.command, platform), page.lines) << page.command;
    }
}

// Each call reads the platform counters exactly once, whatever the page.
TEST_F(ProtocolStatisticsTest, EachRefreshReadsTheCountersOnce) {
    for (int command :
         {cmd::IpStats, cmd::TcpStats, cmd::IcmpInStats, cmd::IcmpOutStats, cmd::UdpStats}) {
        const int before = platform.statisticsReads;
        ReadStatisticsValues(command, platform);
        EXPECT_EQ(platform.statisticsReads, before + 1) << command;
    }
}

// Only algorithm codes 2, 3 and 4 have names, and every other code reads "Unknown". Only
// kTcpMaxConnDynamic prints as a word, while 0 and the uint32 maximum print as digits. Forwarding
// is "Yes" only at 1.
TEST(StatisticsWordsTest, AlgorithmConnectionLimitAndForwarding) {
    const struct {
        uint64_t algorithm;
        const char* text;
    } algorithms[] = {{0, "Unknown"},      {1, "Unknown"},      {2, "Constant"},
                      {3, "MIL-STD-1778"}, {4, "Van Jacobson"}, {5, "Unknown"}};
    for (const auto& c : algorithms) EXPECT_STREQ(RtoAlgorithmText(c.algorithm), c.text);

    EXPECT_EQ(MaxConnText(kTcpMaxConnDynamic), "Dynamic");
    EXPECT_EQ(MaxConnText(0), "0");
    EXPECT_EQ(MaxConnText(4294967295), "4294967295");

    EXPECT_STREQ(ForwardingText(1), "Yes");
    EXPECT_STREQ(ForwardingText(2), "No");
    EXPECT_STREQ(ForwardingText(0), "No");
}

// The ICMP pages share their labels; what differs is the half the values come from.
TEST_F(ProtocolStatisticsTest, IcmpReceivedAndSentShowTheirOwnHalf) {
    // Line n takes the nth counter of its own half, so the received page shows 41+n and the sent
    // page 61+n.
    const StatisticsValues received = ReadStatisticsValues(cmd::IcmpInStats, platform);
    const StatisticsValues sent = ReadStatisticsValues(cmd::IcmpOutStats, platform);
    EXPECT_EQ(StatisticsPageOf(cmd::IcmpInStats)->firstStringId,
              StatisticsPageOf(cmd::IcmpOutStats)->firstStringId);
    for (std::size_t n = 0; n < kStatisticsLines; ++n) {
        EXPECT_EQ(*received[n], std::to_string(41 + n));
        EXPECT_EQ(*sent[n], std::to_string(61 + n));
    }
}

// A failed read shows the value lines empty, never the last numbers as if current; the blank
// lines stay blank.
TEST_F(ProtocolStatisticsTest, AFailedReadEmptiesTheValueLines) {
    // With all four reads failed, every page is read against an empty platform.
    platform.ipStatistics.reset();
    platform.tcpStatistics.reset();
    platform.udpStatistics.reset();
    platform.icmpStatistics.reset();
    for (int command :
         {cmd::IpStats, cmd::TcpStats, cmd::IcmpInStats, cmd::IcmpOutStats, cmd::UdpStats}) {
        const StatisticsPage* page = StatisticsPageOf(command);
        const StatisticsValues values = ReadStatisticsValues(command, platform);
        for (std::size_t n = 0; n < kStatisticsLines; ++n) {
            // A labelled line gets an empty string and an unlabelled one stays nullopt. PageLines
            // therefore shows "label | " for the first kind and "(blank)" for the second.
            const bool labelled = StatisticsString(page->firstStringId + static_cast<int>(n));
            EXPECT_EQ(values[n], labelled ? std::optional<std::string>("") : std::nullopt)
                << command << " line " << n;
        }
    }
}

// Commands outside the five, such as Interfaces or 1105, have no page. String ids 202 and 511 have
// no label.
TEST(StatisticsPagesTest, OnlyTheFiveCommandsHavePages) {
    EXPECT_EQ(StatisticsPageOf(cmd::Interfaces), nullptr);
    EXPECT_EQ(StatisticsPageOf(1105), nullptr);
    EXPECT_EQ(StatisticsString(202), nullptr);
    EXPECT_EQ(StatisticsString(511), nullptr);
}

}  // namespace
}  // namespace tarvex::test
