#pragma once
// Texts between core (UTF-8 std strings) and Qt.

#include <QString>
#include <string_view>

namespace tarvex {

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The object name of a control: its identifier, so tests find it by number.
inline QString ControlName(int id) { return QString::number(id); }

// At most `max` characters, never half of a surrogate pair.
QString CutCharacters(const QString& text, qsizetype max);

}  // namespace tarvex
