#pragma once
// The interface dialog's texts and rules: the drop-down's lines, which interface opening
// shows, and the value texts of one interface. The dialog only shows them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace tarvex {

namespace iface_text {
inline constexpr const char* kCaption = "Статистика";
inline constexpr const char* kInterface = "Интерфейс";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kNoInterfaces = "Не найдены интерфейсы...";
inline constexpr const char* kNone = "N/A";
inline constexpr const char* kUnset = "-";

inline constexpr const char* kKindLabel = "Тип Интерфейса";
inline constexpr const char* kHardwareLabel = "Аппаратный адрес";
inline constexpr const char* kAddressLabel = "IP адрес";
inline constexpr const char* kMaskLabel = "Подсетевая маска";
inline constexpr const char* kDhcpLabel = "DHCP сервер";
inline constexpr const char* kGatewayLabel = "Шлюз ПоУмолчанию";
inline constexpr const char* kSpeedLabel = "Макс.скорость (в сек)";
inline constexpr const char* kOutErrorsLabel = "Ошибки, отправления";
inline constexpr const char* kInErrorsLabel = "Ошибки, получения";
inline constexpr const char* kSentLabel = "Данные, посланные";
inline constexpr const char* kReceivedLabel = "Данные, полученные";
}  // namespace iface_text

// The value lines of the dialog, top to bottom, each with its label and its text before any
// interface is shown.
struct InterfaceLine {
    int control;
    const char* label;
    const char* initial;
};
std::span<const InterfaceLine> InterfaceLines();

// Control id -> text, in the order of InterfaceLines().
struct InterfaceValue {
    int control;
    std::string text;
};
using InterfaceValues = std::vector<InterfaceValue>;

// The kind text of an interface type: Ethernet, token ring, FDDI, PPP, loopback, SLIP, and
// the "other" text for every other type.
const char* AdapterKindText(uint32_t type);

// Hardware address bytes as two upper-case hex digits each, joined by "-"; empty for none.
std::string HardwareAddressText(std::span<const uint8_t> address);

// The drop-down line of a description: trailing blanks removed, the first character kept.
std::string DropDownText(std::string_view description);

// The position shown at opening: the last interface of the list.
int OpeningPosition(std::size_t count);

// Every value text of one interface. No address shows "0.0.0.0" with mask "0.0.0.0"; no
// DHCP lease or no default gateway shows "N/A"; a speed the driver does not give shows "-".
InterfaceValues InterfaceValueTexts(const AdapterRecord& record);

// What the values show when the interface cannot be read (it was removed, say): the texts
// before any interface was shown.
InterfaceValues InitialInterfaceValues();

}  // namespace tarvex
