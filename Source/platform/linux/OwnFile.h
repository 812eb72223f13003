#pragma once
// A file written by a process that may run as root (the agent's metrics file): never through a
// symbolic link, never over another user's file, never in a folder another user could change
// under the write.

#include <cstddef>
#include <span>
#include <string>

namespace tarvex {

// Why the file was left alone, when no system error says it.
enum class OwnFileRefusal {
    None,
    LinkOnTheWay,     // a folder on the path is a link that another user could change
    FolderOthersOwn,  // the file's folder belongs to another user
    FolderOpen,       // others can write the file's folder, and it is not sticky
    FileIsLink,       // the file is a symbolic link
    FileNotRegular,   // the file is a folder, a device, a pipe...
    FileOthersOwn,    // the file belongs to another user
};

struct OwnFileOutcome {
    OwnFileRefusal refusal = OwnFileRefusal::None;
    int error = 0;  // errno of a failed step, when not refused

    bool Written() const { return refusal == OwnFileRefusal::None && error == 0; }
    bool operator==(const OwnFileOutcome&) const = default;
};

// Replaces `path` with `data`: a temporary file created beside it (never through a link),
// synced, then renamed over it, so a reader sees the old text or the new one. Links on the
// way to its folder are followed only where no other user can change them; a file that
// exists keeps its permissions, a new one gets what the umask leaves of rw-rw-rw-.
OwnFileOutcome ReplaceOwnFile(const std::string& path, std::span<const std::byte> data);

}  // namespace tarvex
