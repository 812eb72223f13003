#pragma once
// Texts between core (UTF-8 std strings) and Qt.

#include <QString>
#include <string_view>

#include "core/ShownText.h"

namespace tarvex {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Text from outside (names, banners, a remote host's words) as the window shows it; see
// ShownText.
inline QString ShownQString(std::string_view text) { return ToQString(ShownText(text)); }

// The object name of a control: its identifier, so tests find it by number.
inline QString ControlName(int id) { return QString::number(id); }

// At most `max` characters, never half of a surrogate pair.
QString CutCharacters(const QString& text, qsizetype max);

}  // namespace tarvex
