#pragma once
// The counts of the connection list in the Prometheus text format, as node exporter's textfile
// collector reads it.

#include <string>
#include <string_view>

#include "core/ConnectionRows.h"

namespace tarvex {

// Connections by protocol, family and state; the listening (and bound UDP) ports; and with
// `perProgram` the connections of each program holding them. Rows without extras count under
// no program.
std::string MetricsText(const ConnectionList& rows, bool perProgram);

// A label value with '\\', '"' and line feeds escaped and bytes that are not UTF-8 replaced.
std::string MetricsLabelValue(std::string_view text);

}  // namespace tarvex
