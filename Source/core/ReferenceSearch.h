#pragma once
// The searches of the service and country browsers, as the user types, and their texts.
// A search gives the table index to show, or nothing (the display then stays as it is).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

namespace browser_text {
inline constexpr const char* kServiceTitle = "Сервисы (порты Программ) база данных";
inline constexpr const char* kServiceName = "Имя Сервиса";
inline constexpr const char* kServicePort = "TCP порт";
inline constexpr const char* kServiceDescription = "Описание";
inline constexpr const char* kServiceByName = "Найти сервис по Имени:";
inline constexpr const char* kServiceByPort = "Найти сервис по Порту:";
inline constexpr const char* kCountryTitle = "Коды Стран- База данных";
inline constexpr const char* kCountryCode = "Код";
inline constexpr const char* kCountryName = "Страна";
inline constexpr const char* kCountryByName = "Найти по имени:";
inline constexpr const char* kCountryByCode = "Найти по коду:";
inline constexpr const char* kOk = "OK";
}  // namespace browser_text

// "База содержит     %d входов " with the number of entries.
std::string BrowserCountText(std::size_t entries);
// "Показ входа      %d от %d" for table index `index`.
std::string BrowserPositionText(std::size_t index, std::size_t entries);

// The first entry whose name begins with the typed text, letter case aside; an empty text
// finds the first entry.
std::optional<std::size_t> FindServiceByName(std::string_view typed);
// The first entry whose port is the number the typed text begins with.
std::optional<std::size_t> FindServiceByPort(std::string_view typed);
std::optional<std::size_t> FindCountryByName(std::string_view typed);
std::optional<std::size_t> FindCountryByCode(std::string_view typed);

}  // namespace tarvex
