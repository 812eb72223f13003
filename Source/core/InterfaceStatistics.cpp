/*
 * Turns one adapter record into the interface dialog's value texts. It also supplies the fixed
 * line table those texts are paired with, by control id. InterfaceValueTexts and
 * InitialInterfaceValues both follow kLines' order, so a caller can set the controls by walking
 * either list.
 */
#include "core/InterfaceStatistics.h"

#include <array>
#include <cstdio>

#include "core/ConnectionRows.h"
#include "core/Controls.h"
#include "core/NumberTexts.h"

namespace tarvex {

namespace {

using namespace iface_text;

// Each line's third field is what it shows before any interface is read. It is "-" or an empty
// text.
constexpr InterfaceLine kLines[] = {
    {ctl::IfaceKind, kKindLabel, kUnset},
    {ctl::IfaceHardware, kHardwareLabel, ""},
    {ctl::IfaceAddress, kAddressLabel, ""},
    {ctl::IfaceMask, kMaskLabel, ""},
    {ctl::IfaceDhcp, kDhcpLabel, ""},
    {ctl::IfaceGateway, kGatewayLabel, kUnset},
    {ctl::IfaceSpeed, kSpeedLabel, kUnset},
    {ctl::IfaceOutErrors, kOutErrorsLabel, ""},
    {ctl::IfaceInErrors, kInErrorsLabel, ""},
    {ctl::IfaceSent, kSentLabel, kUnset},
    {ctl::IfaceReceived, kReceivedLabel, kUnset},
};

// An absent address, such as no DHCP server, reads as kNone instead of an address text.
std::string OptionalAddressText(const std::optional<uint32_t>& address) {
    return address ? AddressText(*address) : std::string(kNone);
}

}  // namespace

std::span<const InterfaceLine> InterfaceLines() { return kLines; }

const char* AdapterKindText(uint32_t type) {
    switch (type) {
        case if_type::Ethernet:
            return "Ethernet Адаптер ";
        case if_type::TokenRing:
            return "МаркерКольцаАдап-р ";
        case if_type::Fddi:
            return "FDDI Адаптер ";
        case if_type::Ppp:
            return "PPP Адаптер ";
        case if_type::Loopback:
            return "ОбратныйАдаптер. ";
        case if_type::Slip:
            return "ПропускАда-р ";
        default:
            return "ДругойАдаптер ";
    }
}

// Each byte widens to an int for "%.2X", and a 4-byte buffer holds its two digits and the
// terminator. For example, {0x00, 0x1A, 0xFF} becomes "00-1A-FF".
std::string HardwareAddressText(std::span<const uint8_t> address) {
    std::string text;
    for (std::size_t i = 0; i < address.size(); ++i) {
        std::array<char, 4> group{};
        std::snprintf(group.data(), group.size(), "%.2X", address[i]);
        text += group.data();
        if (i + 1 < address.size()) text += '-';
    }
    return text;
}

// The loop stops at length 1, so an all-blank description such as "   " still yields one blank.
// "eth0  " yields "eth0".
std::string DropDownText(std::string_view description) {
    std::size_t end = description.size();
    while (end > 1 && description[end - 1] == ' ') --end;
    return std::string(description.substr(0, end));
}

// With no interfaces this gives -1.
int OpeningPosition(std::size_t count) { return static_cast<int>(count) - 1; }

InterfaceValues InterfaceValueTexts(const AdapterRecord& record) {
    // A record without an address uses a default AddressWithMask, so address and mask both come
    // from its zero fields.
    const AddressWithMask first = record.firstAddress.value_or(AddressWithMask{});
    return {
        {ctl::IfaceKind, AdapterKindText(record.type)},
        {ctl::IfaceHardware, HardwareAddressText(record.hardwareAddress)},
        {ctl::IfaceAddress, AddressText(first.address)},
        {ctl::IfaceMask, AddressText(first.mask)},
        {ctl::IfaceDhcp, OptionalAddressText(record.dhcpServer)},
        {ctl::IfaceGateway, OptionalAddressText(record.gateway)},
        {ctl::IfaceSpeed,
         record.speedBitsPerSecond ? ByteSizeText(*record.speedBitsPerSecond / 8) : kUnset},
        {ctl::IfaceOutErrors, NumberText(record.outErrors)},
        {ctl::IfaceInErrors, NumberText(record.inErrors)},
        {ctl::IfaceSent, ByteSizeText(record.outOctets)},
        {ctl::IfaceReceived, ByteSizeText(record.inOctets)},
    };
}

InterfaceValues InitialInterfaceValues() {
    InterfaceValues values;
    for (const InterfaceLine& line : kLines) values.push_back({line.control, line.initial});
    return values;
}

}  // namespace tarvex
