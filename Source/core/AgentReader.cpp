/*
 * Reads the agent's JSON lines from a byte stream it pulls and turns each one into an AgentMessage
 * without building a JSON tree. Cursor pulls pieces from the Source and hands one line's bytes to
 * nlohmann-json's SAX parser through the LineBytes iterator. It counts line and token lengths as
 * it goes, and it ends the parser's input at the line's '\n' or where a limit cuts it. LineHandler
 * takes the parser's events, tracks its depth (line object, part array, row object) and builds
 * each row when its object closes. Next runs one line per call: parse, skip whatever the parser
 * left of the line, then let Finish judge it.
 */
#include "core/AgentReader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "core/Utf8.h"

namespace tarvex {

// Deeper nesting than this is refused, in members the reader passes over too.
inline constexpr int kAgentMaxDepth = 16;

// The bytes of one line as the parser pulls them: the line ends at its '\n' (taken), at the
// stream's end, or where a limit cuts it; nothing of it is kept here.
struct AgentLineReader::Cursor {
    // Why the line's input was ended early. Finish checks this before any parse error, so a cut
    // line reports the limit, not the parser's complaint about the sudden end.
    enum class Cut { None, LineTooLong, TokenTooLong };

    Source source;
    AgentReadLimits limits;
    std::string_view chunk;
    std::size_t pos = 0;
    bool streamEnded = false;

    bool lineEnded = false;   // the parser sees the end of input from here on
    bool atLineStart = true;  // the line's '\n' was taken (or the stream ended)
    bool sawNewline = false;  // the line ended with its '\n', not with the stream
    std::size_t lineBytes = 0;
    // inString and escaped let only quotes and separators outside strings end a token. An escaped
    // quote does not close a string.
    bool inString = false;
    bool escaped = false;
    std::size_t run = 0;  // bytes of the string or bare word being read
    Cut cut = Cut::None;

    static constexpr int kEnd = -1;

    // Makes pos point at an unread byte, pulling pieces from source as needed. An empty piece
    // marks the stream ended, and after that every call returns false without calling source
    // again.
    bool Fill() {
        while (pos == chunk.size()) {
            if (streamEnded) return false;
            chunk = source();
            pos = 0;
            if (chunk.empty()) {
                streamEnded = true;
                return false;
            }
        }
        return true;
    }

    // Called by Next before each parse, so the limits count from the line's first byte.
    void BeginLine() {
        lineEnded = false;
        atLineStart = false;
        sawNewline = false;
        lineBytes = 0;
        inString = escaped = false;
        run = 0;
        cut = Cut::None;
    }

    // True when the stream holds at least one more byte.
    bool MoreToRead() { return Fill(); }

    // Returns the next byte as 0..255, or kEnd once the line is over. The '\n' is consumed here,
    // not in Advance. So it never counts toward the limits, and a later SkipRest cannot run into
    // the next line. Running out of stream also ends the line, but leaves sawNewline false.
    int Peek() {
        if (lineEnded) return kEnd;
        if (!Fill()) {
            lineEnded = atLineStart = true;
            return kEnd;
        }
        if (chunk[pos] == '\n') {
            ++pos;
            lineEnded = atLineStart = sawNewline = true;
            return kEnd;
        }
        return static_cast<unsigned char>(chunk[pos]);
    }

    // Consumes the byte Peek returned. Every byte counts toward maxLine. Outside strings,
    // separators and whitespace reset run, so run measures one number or literal. Inside strings
    // it measures the content up to the closing quote. Example with maxToken 4: "abcde" is cut at
    // its fifth content byte.
    void Advance() {
        if (lineEnded) return;
        const char c = chunk[pos++];
        if (++lineBytes > limits.maxLine) return Stop(Cut::LineTooLong);
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
                run = 0;
                return;
            }
        } else if (c == '"') {
            inString = true;
            run = 0;
            return;
        } else {
            switch (c) {
                case ',':
                case ':':
                case '[':
                case ']':
                case '{':
                case '}':
                case ' ':
                case '\t':
                case '\r':
                    run = 0;
                    return;
                default:
                    break;
            }
        }
        if (++run > limits.maxToken) Stop(Cut::TokenTooLong);
    }

    // Ends the parser's input at once. The parser then raises a parse error at the sudden end, and
    // SkipRest discards the rest of the line.
    void Stop(Cut why) {
        cut = why;
        lineEnded = true;
    }

    // Passes over what is left of the line without keeping it.
    void SkipRest() {
        // Whatever made the parser stop, this finds the line's '\n' with memchr, piece by piece,
        // so Next always leaves the cursor at the start of the next line. If the stream ends
        // first, sawNewline stays false and Next drops the line.
        while (!atLineStart && Fill()) {
            const void* newline = std::memchr(chunk.data() + pos, '\n', chunk.size() - pos);
            if (newline) {
                pos =
                    static_cast<std::size_t>(static_cast<const char*>(newline) - chunk.data()) + 1;
                atLineStart = sawNewline = true;
                return;
            }
            pos = chunk.size();
        }
        atLineStart = true;
    }
};

namespace {

using Cursor = AgentLineReader::Cursor;

// An input iterator over the cursor's line, as the parser's iterator input takes it.
class LineBytes {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    LineBytes() = default;
    explicit LineBytes(Cursor* cursor) : cursor_(cursor) {}

    char operator*() const { return static_cast<char>(cursor_->Peek()); }
    LineBytes& operator++() {
        cursor_->Advance();
        return *this;
    }
    LineBytes operator++(int) {
        LineBytes before = *this;
        ++*this;
        return before;
    }
    // Two iterators are equal when both are at the line's end. So the parser's begin meets the
    // default-constructed end exactly when Peek reports kEnd. Asking this may consume the '\n'.
    bool operator==(const LineBytes& other) const { return AtEnd() == other.AtEnd(); }

  private:
    bool AtEnd() const { return !cursor_ || cursor_->Peek() == Cursor::kEnd; }

    Cursor* cursor_ = nullptr;
};

// Each value indexes kFieldNames, which must list the names in this order, and is a bit in the row
// masks built with 1u << field.
enum Field : unsigned {
    kProtocol,
    kFamily,
    kLocal,
    kLocalPort,
    kRemote,
    kRemotePort,
    kState,
    kRemoteText,
    kLocalText,
    kInode,
    kPid,
    kProgram,
    kSent,
    kReceived,
    kRtt,
    kFieldCount,
    kUnknown = kFieldCount,
};

constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "protocol",   "family", "local", "local_port", "remote", "remote_port", "state",  "remote_text",
    "local_text", "inode",  "pid",   "program",    "sent",   "received",    "rtt_us",
};

// The line's own members; the parts hold rows.
enum Top : unsigned { kVersion, kType, kTime, kRows, kAppeared, kChanged, kWent, kTopCount };
// Names in Top order. They also build error details such as "rows" missing.
constexpr std::array<std::string_view, kTopCount> kTopNames = {
    "version", "type", "time_ms", "rows", "appeared", "changed", "went",
};
constexpr unsigned kNoTop = kTopCount;

// Linear search. A name not in the list gives N, which equals kUnknown or kNoTop.
template <std::size_t N>
unsigned IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (unsigned i = 0; i < N; ++i) {
        if (names[i] == name) return i;
    }
    return N;
}

bool IsPart(unsigned top) { return top >= kRows && top <= kWent; }

// One scalar as the parser gave it.
struct Scalar {
    // Null, booleans, floats, binary values and unsigned values above INT64_MAX arrive as Other. A
    // field given one of these is seen but is neither integer nor string, so reading it later
    // fails.
    enum class Kind { Other, Integer, String } kind = Kind::Other;
    int64_t integer = 0;
    std::string* text = nullptr;
};

// Builds the line's message from the parser's events.
class LineHandler {
  public:
    using json = nlohmann::json;

    // Holds limits by reference. The handler lives only inside Next, and the reader owns the
    // limits.
    explicit LineHandler(const AgentReadLimits& limits) : limits_(limits) {}

    // The events.
    bool null() { return OnScalar({}); }
    bool boolean(bool) { return OnScalar({}); }
    bool number_integer(json::number_integer_t value) {
        return OnScalar({Scalar::Kind::Integer, value, nullptr});
    }
    bool number_unsigned(json::number_unsigned_t value) {
        if (value > static_cast<uint64_t>(INT64_MAX)) return OnScalar({});
        return OnScalar({Scalar::Kind::Integer, static_cast<int64_t>(value), nullptr});
    }
    bool number_float(json::number_float_t, const std::string&) { return OnScalar({}); }
    bool string(std::string& value) { return OnScalar({Scalar::Kind::String, 0, &value}); }
    bool binary(json::binary_t&) { return OnScalar({}); }
    bool start_object(std::size_t) { return OnStart(true); }
    bool start_array(std::size_t) { return OnStart(false); }
    bool end_object() { return OnEnd(); }
    bool end_array() { return OnEnd(); }
    // Keys matter only at depth 1 (the line's members) and depth 3 (a row's fields). Inside values
    // being passed over they are ignored. A known name given twice refuses the line, while unknown
    // names may repeat. A row field is marked seen when its value arrives, which is how
    // fieldsSeen_ catches the repeat.
    bool key(std::string& name) {
        if (skip_ > 0) return true;
        if (depth_ == 1) {
            top_ = IndexOf(kTopNames, name);
            if (top_ != kNoTop && (topSeen_ & (1u << top_)) != 0) return Fail("member named twice");
            if (top_ != kNoTop) topSeen_ |= 1u << top_;
        } else if (depth_ == 3) {
            field_ = IndexOf(kFieldNames, name);
            if (field_ != kUnknown && (fieldsSeen_ & (1u << field_)) != 0) {
                return Fail("member named twice");
            }
        }
        return true;
    }
    // Every syntax error, including the sudden end after a Stop, lands here. The parser's message
    // is kept, cut to 200 by CutUtf8, and returning false ends the parse.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        std::string why = std::string("not JSON: ") + e.what();
        CutUtf8(why, 200);
        Fail(std::move(why));
        return false;
    }

    // The outcome once the parser is done with the line.
    AgentLineReader::Outcome Finish(bool parsed, Cursor::Cut cut, AgentMessage& message,
                                    AgentLineError& error);

  private:
    // Keeps only the first reason and returns false, so an event can end the parse with return
    // Fail(...).
    bool Fail(std::string detail) {
        if (!failed_) detail_ = std::move(detail);
        failed_ = true;
        return false;
    }

    bool OnScalar(const Scalar& value);
    bool OnStart(bool object);
    bool OnEnd();
    bool TopScalar(const Scalar& value);
    bool FinishRow();
    bool MakeRow(bool full, ConnectionRow& row);
    bool ReadInteger(Field field, int64_t low, int64_t high, int64_t& out);
    bool ReadText(Field field, std::string& out);
    bool Has(Field field) const { return (fieldsSeen_ & (1u << field)) != 0; }

    const AgentReadLimits& limits_;
    bool failed_ = false;
    std::string detail_;
    int depth_ = 0;  // 1: in the line's object, 2: in a part, 3: in a row
    int skip_ = 0;   // levels of a value being passed over
    bool closed_ = false;

    // The line member whose value comes next. TopScalar or OnStart consumes it.
    unsigned top_ = kNoTop;
    unsigned topSeen_ = 0;
    bool versionGood_ = false;  // an integer
    int64_t version_ = 0;
    bool typeGood_ = false;
    std::string type_;
    bool timeGood_ = false;
    int64_t time_ = 0;
    unsigned part_ = kNoTop;
    std::array<ConnectionList, kTopCount> parts_;
    // Rows past maxRows, summed over all parts.
    std::size_t leftOut_ = 0;

    unsigned field_ = kUnknown;
    unsigned fieldsSeen_ = 0;
    unsigned integers_ = 0;  // given as a whole number that fits in 64 bits
    unsigned strings_ = 0;   // given as a string
    std::array<int64_t, kFieldCount> numbers_{};
    std::array<std::string, kFieldCount> texts_;
};

// Places a scalar by depth. A scalar as the whole line, or as an element of a part, refuses the
// line. Inside a row, a known field's value is stored with its kind, and unknown fields are
// dropped. Values that are neither integer nor string still mark the field seen, so Has is true
// and its Read fails.
bool LineHandler::OnScalar(const Scalar& value) {
    if (skip_ > 0) return true;
    switch (depth_) {
        case 0:
            return Fail("not an object");
        case 1:
            return TopScalar(value);
        case 2:
            return Fail("a row is not an object");
        default:
            break;
    }
    if (field_ == kUnknown) return true;
    const auto f = static_cast<Field>(field_);
    fieldsSeen_ |= 1u << f;
    if (value.kind == Scalar::Kind::Integer) {
        numbers_[f] = value.integer;
        integers_ |= 1u << f;
    } else if (value.kind == Scalar::Kind::String) {
        texts_[f] = std::move(*value.text);
        strings_ |= 1u << f;
    }
    return true;
}

// A part given as a scalar is refused as missing. A version other than kAgentFormatVersion stops
// the parse without Fail, so Finish reports it as older or newer. Members that came before it have
// already been read.
bool LineHandler::TopScalar(const Scalar& value) {
    const unsigned top = top_;
    top_ = kNoTop;
    switch (top) {
        case kVersion:
            versionGood_ = value.kind == Scalar::Kind::Integer;
            version_ = value.integer;
            // Another version's lines may mean anything: nothing more of it is read.
            if (versionGood_ && version_ != kAgentFormatVersion) return false;
            return true;
        case kType:
            typeGood_ = value.kind == Scalar::Kind::String;
            if (typeGood_) type_ = std::move(*value.text);
            return true;
        case kTime:
            // A negative time is stored but marked not good, and Finish refuses it as out of
            // range.
            timeGood_ = value.kind == Scalar::Kind::Integer && value.integer >= 0;
            time_ = value.integer;
            return true;
        case kRows:
        case kAppeared:
        case kChanged:
        case kWent:
            return Fail("\"" + std::string(kTopNames[top]) + "\" missing");
        default:
            return true;  // a member this reader does not know
    }
}

// depth_ + skip_ counts the open containers, so at most kAgentMaxDepth levels are accepted,
// including passed-over ones. Depth 0 must open the line's object. Depth 1 opens a part array or
// passes over any other compound member. Depth 2 opens a row and resets the row's state. Depth 3
// passes over compound field values.
bool LineHandler::OnStart(bool object) {
    if (depth_ + skip_ >= kAgentMaxDepth) return Fail("nested too deep");
    if (skip_ > 0) {
        ++skip_;
        return true;
    }
    switch (depth_) {
        case 0:
            if (!object) return Fail("not an object");
            depth_ = 1;
            return true;
        case 1: {
            const unsigned top = top_;
            top_ = kNoTop;
            if (!IsPart(top)) {
                // Unknown, or a number or text given as a compound value: passed over, then
                // judged as missing.
                if (top == kVersion) versionGood_ = false;
                skip_ = 1;
                return true;
            }
            if (object) return Fail("\"" + std::string(kTopNames[top]) + "\" missing");
            // A part the line's type does not use is not built.
            const bool list = type_ == "list";
            if (typeGood_ && (list != (top == kRows))) {
                skip_ = 1;
                return true;
            }
            part_ = top;
            depth_ = 2;
            return true;
        }
        case 2:
            if (!object) return Fail("a row is not an object");
            depth_ = 3;
            field_ = kUnknown;
            fieldsSeen_ = integers_ = strings_ = 0;
            return true;
        default:
            // A compound value where a number or text belongs is neither.
            if (field_ != kUnknown) fieldsSeen_ |= 1u << field_;
            field_ = kUnknown;
            skip_ = 1;
            return true;
    }
}

// Closing a row builds it. Closing a part returns to the line. Closing the line's object marks it
// closed. A passed-over container only lowers skip_.
bool LineHandler::OnEnd() {
    if (skip_ > 0) {
        --skip_;
        return true;
    }
    switch (depth_) {
        case 3:
            depth_ = 2;
            return FinishRow();
        case 2:
            depth_ = 1;
            part_ = kNoTop;
            return true;
        default:
            depth_ = 0;
            closed_ = true;
            return true;
    }
}

// Refuses the line unless the field held an integer within [low, high]. For example, local_port
// 70000, or "80" given as a string, fails here.
bool LineHandler::ReadInteger(Field field, int64_t low, int64_t high, int64_t& out) {
    if ((integers_ & (1u << field)) == 0 || numbers_[field] < low || numbers_[field] > high) {
        return Fail("\"" + std::string(kFieldNames[field]) + "\" missing or out of range");
    }
    out = numbers_[field];
    return true;
}

bool LineHandler::ReadText(Field field, std::string& out) {
    if ((strings_ & (1u << field)) == 0) {
        return Fail("\"" + std::string(kFieldNames[field]) + "\" missing");
    }
    out = texts_[field];
    return true;
}

// went rows (full false) need only protocol, family, addresses and ports. Full rows also need
// state, remote_text and local_text. Extras are added only when inode is present; with them, pid
// requires program, and sent requires received and rtt_us.
bool LineHandler::MakeRow(bool full, ConnectionRow& row) {
    std::string protocol, local, remote;
    if (!ReadText(kProtocol, protocol)) return false;
    if (protocol != "TCP" && protocol != "UDP") return Fail("unknown protocol");
    const int16_t protocolNumber = protocol == "TCP" ? kProtocolTcp : kProtocolUdp;
    RowEnds ends;
    int64_t family = 0, localPort = 0, remotePort = 0;
    // Numbers outside 4..6 are reported as out of range; within that range, only the two family
    // values pass.
    if (!ReadInteger(kFamily, 4, 6, family)) return false;
    if (family != RowEnds::kIpv4 && family != RowEnds::kIpv6) return Fail("unknown family");
    ends.family = static_cast<int>(family);
    if (!ReadText(kLocal, local) || !ReadText(kRemote, remote) ||
        !ReadInteger(kLocalPort, 0, 65535, localPort) ||
        !ReadInteger(kRemotePort, 0, 65535, remotePort)) {
        return false;
    }
    if (!ParseAgentAddress(ends.family, local, ends.localAddr) ||
        !ParseAgentAddress(ends.family, remote, ends.remoteAddr)) {
        return Fail("bad address");
    }
    ends.localPort = static_cast<uint16_t>(localPort);
    ends.remotePort = static_cast<uint16_t>(remotePort);
    if (full) {
        int64_t state = 0;
        if (!ReadInteger(kState, 0, 12, state)) return false;
        // TCP rows need a nonzero state and UDP rows a zero one. For example, UDP with state 1 is
        // refused.
        if ((protocolNumber == kProtocolTcp) != (state != 0)) return Fail("state and protocol");
        ends.state = static_cast<uint32_t>(state);
    }
    // An IPv4 row keeps its ends in its record, an IPv6 row beside it.
    if (ends.family == RowEnds::kIpv6) {
        row = Ipv6EndsRow(ends);
    } else {
        row.record = RecordOfEnds(ends);
        row.tcpState = RowStateNumber(ends.state);
    }
    // Set after the row is built, because the IPv6 branch replaces the whole row.
    row.protocol = protocolNumber;
    if (!full) return true;
    if (!ReadText(kRemoteText, row.remote) || !ReadText(kLocalText, row.local)) return false;
    CutUtf8(row.remote, kMaxColumnText);
    CutUtf8(row.local, kMaxColumnText);
    // Without inode the row gets no extras, and any pid or counters it carries are ignored.
    if (!Has(kInode)) return true;
    RowExtras extras;
    int64_t inode = 0;
    if (!ReadInteger(kInode, 0, INT64_MAX, inode)) return false;
    extras.inode = static_cast<uint64_t>(inode);
    if (Has(kPid)) {
        int64_t pid = 0;
        if (!ReadInteger(kPid, 0, INT32_MAX, pid) || !ReadText(kProgram, extras.program)) {
            return false;
        }
        CutUtf8(extras.program, kMaxColumnText);
        extras.pid = static_cast<int>(pid);
        extras.owner = pid == 0 ? RowExtras::Owner::NotPermitted : RowExtras::Owner::Known;
    }
    if (Has(kSent)) {
        int64_t sent = 0, received = 0, rtt = 0;
        if (!ReadInteger(kSent, 0, INT64_MAX, sent) ||
            !ReadInteger(kReceived, 0, INT64_MAX, received) ||
            !ReadInteger(kRtt, 0, UINT32_MAX, rtt)) {
            return false;
        }
        extras.hasCounters = true;
        extras.bytesSent = static_cast<uint64_t>(sent);
        extras.bytesReceived = static_cast<uint64_t>(received);
        extras.rttMicros = static_cast<uint32_t>(rtt);
    }
    row.SetExtras(std::move(extras));
    return true;
}

// Every row is built and checked, even past maxRows, so a bad row anywhere refuses the line. Rows
// past the limit are only counted. Example: maxRows 2 and three valid rows keep two, with leftOut_
// 1.
bool LineHandler::FinishRow() {
    ConnectionRow row;
    if (!MakeRow(part_ != kWent, row)) return false;
    ConnectionList& rows = parts_[part_];
    if (rows.size() >= limits_.maxRows) {
        ++leftOut_;
        return true;
    }
    rows.push_back(std::move(row));
    return true;
}

// Judges the line in a fixed order: a foreign version first, since it may have stopped the parse,
// then a limit cut, then a parse or handler failure, then the required members. On success,
// message is reset and filled only from the parts its type uses.
AgentLineReader::Outcome LineHandler::Finish(bool parsed, Cursor::Cut cut, AgentMessage& message,
                                             AgentLineError& error) {
    using Outcome = AgentLineReader::Outcome;
    const auto refuse = [&error](AgentLineError::Kind kind, std::string detail) {
        error.kind = kind;
        error.detail = std::move(detail);
        return Outcome::Refused;
    };
    if (versionGood_ && version_ != kAgentFormatVersion) {
        return refuse(version_ < kAgentFormatVersion ? AgentLineError::Kind::OlderVersion
                                                     : AgentLineError::Kind::NewerVersion,
                      "version " + std::to_string(version_));
    }
    if (cut == Cursor::Cut::LineTooLong)
        return refuse(AgentLineError::Kind::Malformed, "line too long");
    if (cut == Cursor::Cut::TokenTooLong) {
        return refuse(AgentLineError::Kind::Malformed, "value too long");
    }
    if (failed_ || !parsed || !closed_) {
        return refuse(AgentLineError::Kind::Malformed, failed_ ? detail_ : "not JSON");
    }
    const auto missing = [&refuse](std::string_view what) {
        return refuse(AgentLineError::Kind::Malformed, std::string(what));
    };
    if (!versionGood_) return missing("no \"version\"");
    if (!typeGood_) return missing("\"type\" missing");
    if (!timeGood_) return missing("\"time_ms\" missing or out of range");
    const auto has = [this](unsigned top) { return (topSeen_ & (1u << top)) != 0; };
    message = AgentMessage{};
    message.timeMs = time_;
    message.rowsLeftOut = leftOut_;
    // A list line needs rows. A changes line needs all three parts, each of which may be empty.
    // Any other type is refused.
    if (type_ == "list") {
        if (!has(kRows)) return missing("\"rows\" missing");
        message.kind = AgentMessage::Kind::List;
        message.rows = std::move(parts_[kRows]);
        return Outcome::Message;
    }
    if (type_ == "changes") {
        for (const unsigned part : {kAppeared, kChanged, kWent}) {
            if (!has(part)) return missing("\"" + std::string(kTopNames[part]) + "\" missing");
        }
        message.kind = AgentMessage::Kind::Changes;
        message.changes.appeared = std::move(parts_[kAppeared]);
        message.changes.changed = std::move(parts_[kChanged]);
        message.changes.went = std::move(parts_[kWent]);
        return Outcome::Message;
    }
    return missing("unknown type");
}

}  // namespace

AgentLineReader::AgentLineReader(Source source, AgentReadLimits limits)
    : cursor_(std::make_unique<Cursor>()), limits_(limits) {
    cursor_->source = std::move(source);
    cursor_->limits = limits;
}

AgentLineReader::~AgentLineReader() = default;

// Reads one whole line per call. It returns End when no byte is left, or when the stream ends
// inside a line, even if that line parsed. A refused line has already been consumed, so the next
// call reads the following one. The parse is strict, so anything after the object other than
// whitespace refuses the line.
AgentLineReader::Outcome AgentLineReader::Next(AgentMessage& message, AgentLineError& error) {
    Cursor& cursor = *cursor_;
    if (!cursor.MoreToRead()) return Outcome::End;
    cursor.BeginLine();
    LineHandler handler(limits_);
    const bool parsed =
        nlohmann::json::sax_parse(LineBytes(&cursor), LineBytes(), &handler,
                                  nlohmann::json::input_format_t::json, true, false);
    cursor.SkipRest();
    // A line the stream cut short is no line.
    if (!cursor.sawNewline) return Outcome::End;
    return handler.Finish(parsed, cursor.cut, message, error);
}

// Runs the line through AgentLineReader with a source that yields the line, then its '\n', then
// the empty piece that ends the stream. The same checks and limits therefore apply as on a stream.
std::optional<AgentMessage> ParseAgentLine(std::string_view line, AgentLineError& error) {
    // A '\n' inside the text would end the line early, and the rest would go unread.
    if (line.find('\n') != std::string_view::npos) {
        error = {AgentLineError::Kind::Malformed, "line break inside the line"};
        return std::nullopt;
    }
    // An empty piece ends a source: an empty line is refused here as the reader would.
    if (line.empty()) {
        error = {AgentLineError::Kind::Malformed, "not JSON: empty line"};
        return std::nullopt;
    }
    int given = 0;
    AgentLineReader reader([&given, line] {
        ++given;
        return given == 1 ? line : given == 2 ? std::string_view("\n") : std::string_view();
    });
    AgentMessage message;
    if (reader.Next(message, error) != AgentLineReader::Outcome::Message) return std::nullopt;
    return message;
}

}  // namespace tarvex
