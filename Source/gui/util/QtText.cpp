/*
 * Cuts Qt text to a length without splitting a surrogate pair.
 */
#include "gui/util/QtText.h"

namespace tarvex {

QString CutCharacters(const QString& text, qsizetype max) {
    if (text.size() <= max) return text;
    qsizetype cut = max;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

}  // namespace tarvex
