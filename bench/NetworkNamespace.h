#pragma once
// A network namespace of the benchmark's own: its tables then hold only the sockets the
// benchmark made, and other programs' connections cannot trigger a rebuild mid-measurement.

#include <string>

namespace tarvex::bench {

// Moves the calling thread (and the children it forks later) into a fresh network namespace
// with loopback up. Needs CAP_SYS_ADMIN; on failure everything stays as it was and `why`
// says what went wrong.
bool EnterOwnNetworkNamespace(std::string& why);

}  // namespace tarvex::bench
