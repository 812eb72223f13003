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
// leaves the old value or the new one, never a torn one.
bool WriteStoredValue(const std::string& file, std::span<const std::byte> data);

}  // namespace tarvex
