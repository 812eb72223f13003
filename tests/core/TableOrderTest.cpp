// The tables' order against the rule written out field by field.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "core/ConnectionRows.h"
#include "core/TableOrder.h"

namespace tarvex {
namespace {

// The rule as plainly as it can be said: host-order numbers, field by field, ties stay.
auto RuleKey(const TcpEntry& e) {
    return std::make_tuple(AddressNumber(e.localAddr), PortNumber(e.localPort),
                           AddressNumber(e.remoteAddr), PortNumber(e.remotePort), e.state);
}
auto RuleKey(const UdpEntry& e) {
    return std::make_tuple(AddressNumber(e.localAddr), PortNumber(e.localPort));
}

template <class Entry>
std::vector<Entry> SortedByRule(std::vector<Entry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return RuleKey(a) < RuleKey(b); });
    return entries;
}

// Every field, so a comparison also sees the high port bits that tell ties apart.
std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>> Fields(
    const std::vector<TcpEntry>& entries) {
    std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>> fields;
    for (const TcpEntry& e : entries) {
        fields.emplace_back(e.state, e.localAddr, e.localPort, e.remoteAddr, e.remotePort);
    }
    return fields;
}
std::vector<std::tuple<uint32_t, uint32_t>> Fields(const std::vector<UdpEntry>& entries) {
    std::vector<std::tuple<uint32_t, uint32_t>> fields;
    for (const UdpEntry& e : entries) fields.emplace_back(e.localAddr, e.localPort);
    return fields;
}

// Few distinct values per field, so ties and near-ties are common; bytes chosen so that
// network and host byte order disagree, and ports with bits above the low 16 that the order
// must ignore (each entry carries its own index in them, which also shows ties keep order).
class TableOrderTest : public ::testing::TestWithParam<unsigned> {
  protected:
    uint32_t Address() {
        static constexpr uint32_t kAddresses[] = {0x00000000, 0x0100007F, 0x7F000001,
                                                  0x0200007F, 0xFFFFFFFF, 0x80000000};
        return kAddresses[random_() % std::size(kAddresses)];
    }
    uint32_t Port(uint32_t index) {
        static constexpr uint32_t kPorts[] = {0x0000, 0x5000, 0x0050, 0xFFFF, 0x0100};
        return (index << 16) | kPorts[random_() % std::size(kPorts)];
    }
    std::mt19937 random_{GetParam()};
};

TEST_P(TableOrderTest, TcpSortsByTheRuleAndKeepsTies) {
    std::vector<TcpEntry> entries;
    for (uint32_t i = 0; i < 2000; ++i) {
        entries.push_back(
            {1 + static_cast<uint32_t>(random_() % 12), Address(), Port(i), Address(), Port(i)});
    }
    const std::vector<TcpEntry> expected = SortedByRule(entries);
    SortTable(entries);
    EXPECT_EQ(Fields(entries), Fields(expected));
}

TEST_P(TableOrderTest, UdpSortsByTheRuleAndKeepsTies) {
    std::vector<UdpEntry> entries;
    for (uint32_t i = 0; i < 2000; ++i) entries.push_back({Address(), Port(i)});
    const std::vector<UdpEntry> expected = SortedByRule(entries);
    SortTable(entries);
    EXPECT_EQ(Fields(entries), Fields(expected));
}

INSTANTIATE_TEST_SUITE_P(Seeds, TableOrderTest, ::testing::Values(1u, 2u, 3u));

TEST(TableOrderEdgeTest, EmptyAndSingleTablesStayAsTheyAre) {
    std::vector<TcpEntry> none;
    SortTable(none);
    EXPECT_TRUE(none.empty());
    std::vector<UdpEntry> one = {{0x0100007F, 0x5000}};
    SortTable(one);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].localAddr, 0x0100007Fu);
}

}  // namespace
}  // namespace tarvex
