#pragma once
// The settings value as a file: <config home>/Quillon/Tarvex/нАСТРОЙК

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace tarvex {

// `configHome` when given, else $XDG_CONFIG_HOME (when absolute), else ~/.config.
// Empty when no home can be found.
std::string ResolveConfigHome(const std::string& configHome);
std::string SettingsFileIn(const std::string& configHome);

// The file's size; nullopt when it does not exist or cannot be examined. Creates the folder
// when missing, as opening the registry key creates the key.
std::optional<std::size_t> StoredValueSize(const std::string& file);
// True only when the file held exactly out.size() bytes and all were read: the caller has no
// other way to learn that a shorter or longer value was there.
bool ReadStoredValue(const std::string& file, std::span<std::byte> out);
// Writes a temporary file beside `file`, syncs it and renames it over `file`, so a crash
// leaves the old value or the new one, never a torn one. A symbolic link is written through:
// its target is replaced the same way, in the target's folder. 0, or the errno of the failure.
int WriteStoredValue(const std::string& file, std::span<const std::byte> data);

// Who may read a file written by ReplaceFileContents: the user alone, or as the file it
// replaces (a new one as the umask allows).
enum class FileAccess { Private, Shared };
// Replaces `file` the way WriteStoredValue does (temporary file beside it, sync, rename;
// written through a symbolic link), without creating its folder. 0, or the errno.
int ReplaceFileContents(const std::string& file, std::span<const std::byte> data,
                        FileAccess access);
// Removes the temporary files that a write killed before its rename left beside `file` (or
// beside its link target): "<name>.XXXXXX", regular files of this user only. Call only while
// no other copy can be saving, after the single-instance check.
void RemoveStaleTemporaryFiles(const std::string& file);

}  // namespace tarvex
