// Parse /proc/net/snmp
#include "platform/linux/ProcNetSnmpParser.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvex {
namespace {

// One group as text: "Tcp: RtoAlgorithm RtoMin ..." followed by "Tcp: 1 200 ...".
struct Group {
    std::string_view name;
    std::vector<std::string_view> fields;
    std::vector<std::string_view> values;

    // Linear search with the first matching field winning; indexing values is in range because
    // Groups keeps only groups whose field and value counts match.
    std::optional<std::string_view> Value(std::string_view field) const {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i] == field) return values[i];
        }
        return std::nullopt;
    }
};

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (true) {
        // Splits at spaces only; a tab stays inside a word.
        const auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) return words;
        text.remove_prefix(start);
        const auto end = std::min(text.find(' '), text.size());
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
}

// Complete lines only: a text cut in the middle of a number must not pass for a smaller one.
std::vector<std::string_view> CompleteLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // Text after the last newline is dropped, so a cut final line yields nothing rather than a
    // truncated number.
    for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// "Name: rest" -> Name and rest; nullopt without a colon.
std::optional<std::pair<std::string_view, std::string_view>> SplitName(std::string_view line) {
    const auto colon = line.find(':');
    // A colon at the start is rejected, so every group has a non-empty name.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    return std::pair{line.substr(0, colon), line.substr(colon + 1)};
}

std::vector<Group> Groups(std::string_view text) {
    std::vector<Group> groups;
    const auto lines = CompleteLines(text);
    // Pairs a header line with the next line of the same name: "Ip: Forwarding DefaultTTL" then
    // "Ip: 1 64" gives Forwarding=1, DefaultTTL=64. When names differ only one line is skipped, so
    // the second line can still start the next pair.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const auto names = SplitName(lines[i]);
        const auto values = SplitName(lines[i + 1]);
        if (!names || !values || names->first != values->first) continue;
        Group group{names->first, Words(names->second), Words(values->second)};
        // A group whose counts differ is dropped, but both of its lines are still consumed below.
        if (!group.fields.empty() && group.fields.size() == group.values.size()) {
            groups.push_back(std::move(group));
        }
        ++i;
    }
    return groups;
}

// The first group of a name is used; a later group with the same name is ignored.
const Group* Find(const std::vector<Group>& groups, std::string_view name) {
    for (const Group& group : groups) {
        if (group.name == name) return &group;
    }
    return nullptr;
}

// Reads the named fields of a group into a record; any missing or malformed field fails it.
class FieldReader {
  public:
    explicit FieldReader(const Group& group) : group_(group) {}

    void Counter(std::string_view field, uint64_t& out) {
        const auto text = group_.Value(field);
        // Any absent field or unparsable value marks the whole record failed; later fields are
        // still read but the record is discarded.
        if (!text || !Parse(*text, out)) ok_ = false;
    }
    // A signed field: -1 or a non-negative value.
    void Limit(std::string_view field, int64_t& out) {
        const auto text = group_.Value(field);
        uint64_t value = 0;
        // Only the exact text "-1" is taken as negative; "-2" or a value above INT64_MAX fails the
        // record.
        if (text && *text == "-1") {
            out = -1;
        } else if (text && Parse(*text, value) && value <= INT64_MAX) {
            out = static_cast<int64_t>(value);
        } else {
            ok_ = false;
        }
    }
    bool Ok() const { return ok_; }

  private:
    static bool Parse(std::string_view text, uint64_t& out) {
        // Unsigned decimal that must consume the whole text, so "", "-1" and "12x" all fail.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
        return error == std::errc() && end == text.data() + text.size();
    }

    const Group& group_;
    bool ok_ = true;
};

template <class Record, class Fill>
std::optional<Record> Read(const std::vector<Group>& groups, std::string_view name, Fill fill) {
    const Group* group = Find(groups, name);
    if (!group) return std::nullopt;
    FieldReader reader(*group);
    Record record;
    fill(reader, record);
    if (!reader.Ok()) return std::nullopt;
    return record;
}

void FillIp(FieldReader& r, IpStatistics& s) {
    r.Counter("Forwarding", s.forwarding);
    r.Counter("DefaultTTL", s.defaultTtl);
    r.Counter("InReceives", s.inReceives);
    r.Counter("InHdrErrors", s.inHdrErrors);
    r.Counter("InAddrErrors", s.inAddrErrors);
    r.Counter("InUnknownProtos", s.inUnknownProtos);
    r.Counter("OutRequests", s.outRequests);
    r.Counter("OutNoRoutes", s.outNoRoutes);
    r.Counter("ReasmTimeout", s.reasmTimeout);
}

void FillTcp(FieldReader& r, TcpStatistics& s) {
    r.Counter("RtoAlgorithm", s.rtoAlgorithm);
    r.Limit("MaxConn", s.maxConn);
    r.Counter("AttemptFails", s.attemptFails);
    r.Counter("InSegs", s.inSegs);
    r.Counter("OutSegs", s.outSegs);
    r.Counter("RetransSegs", s.retransSegs);
}

void FillUdp(FieldReader& r, UdpStatistics& s) {
    r.Counter("InDatagrams", s.inDatagrams);
    r.Counter("NoPorts", s.noPorts);
    r.Counter("InErrors", s.inErrors);
    r.Counter("OutDatagrams", s.outDatagrams);
}

void FillIcmpCounts(FieldReader& r, const std::string& way, IcmpCounts& c) {
    // Field names are built from the direction prefix, e.g. "In" + "Echos" looks up "InEchos".
    r.Counter(way + "DestUnreachs", c.destUnreachs);
    r.Counter(way + "TimeExcds", c.timeExcds);
    r.Counter(way + "ParmProbs", c.parmProbs);
    r.Counter(way + "SrcQuenchs", c.srcQuenchs);
    r.Counter(way + "Redirects", c.redirects);
    r.Counter(way + "Echos", c.echos);
    r.Counter(way + "EchoReps", c.echoReps);
    r.Counter(way + "Timestamps", c.timestamps);
    r.Counter(way + "TimestampReps", c.timestampReps);
    r.Counter(way + "AddrMasks", c.addrMasks);
    r.Counter(way + "AddrMaskReps", c.addrMaskReps);
}

void FillIcmp(FieldReader& r, IcmpStatistics& s) {
    FillIcmpCounts(r, "In", s.in);
    FillIcmpCounts(r, "Out", s.out);
}

}  // namespace

SnmpGroups ParseProcNetSnmp(std::string_view text) {
    // Each group is read on its own, so a missing or malformed Icmp group leaves only icmp empty
    // while ip, tcp and udp can still be filled.
    const std::vector<Group> groups = Groups(text);
    SnmpGroups result;
    result.ip = Read<IpStatistics>(groups, "Ip", FillIp);
    result.tcp = Read<TcpStatistics>(groups, "Tcp", FillTcp);
    result.udp = Read<UdpStatistics>(groups, "Udp", FillUdp);
    result.icmp = Read<IcmpStatistics>(groups, "Icmp", FillIcmp);
    return result;
}

}  // namespace tarvex
