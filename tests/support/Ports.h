#pragma once
// Ports for tests that must name one: a socket bound to a free port of this host, held so that
// nobody else takes the port while the test needs it to be taken.
#include <cstdint>

namespace Testing {

// Binds a socket of `type` (SOCK_STREAM listens) to a free port on every address; returns its
// descriptor, to be closed by the caller, and the port.
int BoundSocket(int type, std::uint16_t& port);

}  // namespace Testing
