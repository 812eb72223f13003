#include "core/Snapshot.h"

#include <cstddef>
#include <span>

#include "core/CodePage1251.h"
#include "core/ConnectionMonitor.h"
#include "core/ShownText.h"
#include "core/Status.h"
#include "core/Texts.h"
#include "core/Utf8.h"
#include "core/View.h"

namespace tarvex {
namespace {

// At most `max` characters of a time or date text.
std::string_view StampPrefix(std::string_view text) {
    std::size_t bytes = 0;
    std::size_t characters = 0;
    while (bytes < text.size() && characters < kSnapshotStampMax) {
        ++bytes;
        while (bytes < text.size() && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) {
            ++bytes;
        }
        ++characters;
    }
    return text.substr(0, bytes);
}

}  // namespace

std::string SnapshotPathWithSuffix(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string result(path);
    if (!name.empty() && name.find('.') == std::string_view::npos) {
        result += '.';
        result += snapshot_text::kDefaultSuffix;
    }
    return result;
}

std::string SnapshotHeader(std::string_view path, std::string_view time, std::string_view date) {
    // A file name may hold a line break or an escape too.
    std::string header = ShownText(path);
    header += "\nШтампВрем: ";
    header += StampPrefix(time);
    header += ' ';
    header += StampPrefix(date);
    header += "\nПроизведен  : ";
    header += kProductVersionText;
    header += "\n\n";
    return header;
}

std::string SnapshotBlock(const ConnectionRow& row) {
    const std::string_view protocol = ProtocolText(row.protocol);
    std::string block = "Удален-й адрес : ";
    // Names from outside: no line break or control byte breaks the file's lines.
    block += ShownText(row.remote, kMaxColumnText);
    block += "\nЛокал адрес    : ";
    block += ShownText(row.local, kMaxColumnText);
    block += "\nПротокол       : ";
    block += protocol;
    block += '\n';
    if (protocol != "UDP") {
        block += "Status         : ";
        block += ShownText(row.StateText(), kMaxColumnText);
        block += '\n';
    }
    block += '\n';
    return block;
}

std::string SnapshotText(std::string_view path, std::string_view time, std::string_view date,
                         const ConnectionList& rows) {
    std::string text = SnapshotHeader(path, time, date);
    for (const ConnectionRow& row : rows) text += SnapshotBlock(row);
    return text;
}

bool ConnectionMonitor::SaveSnapshot() {
    // The timed refresh leaves the list alone for the whole export.
    Timers(0);
    const std::optional<std::string> path = view_.AskSnapshotPath();
    if (!path) {
        Timers(1);
        ShowStatus(view_, 1, StatusIconError, "%s", snapshot_text::kCancelled);
        return false;
    }
    // The rows as the list shows them now: a lookup may have rebuilt it while the dialog was up.
    const std::string text = ToCodePage1251(
        SnapshotText(*path, view_.CurrentTimeText(), view_.CurrentDateText(), rows_));
    const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
    if (const int error = platform_.ReplaceFile(*path, bytes)) {
        ShowStatus(view_, 1, StatusIconError, snapshot_text::kNotWritten, path->c_str(),
                   LastErrorText(platform_, error).c_str());
    } else {
        ShowStatus(view_, 1, StatusIconResult, snapshot_text::kWrote,
                   static_cast<int>(rows_.size()), path->c_str());
    }
    Timers(1);
    return true;
}

}  // namespace tarvex
