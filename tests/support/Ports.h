#pragma once
// Ports for tests, never fixed numbers: a socket bound to a free port of this host, held so that
// nobody else takes the port while the test needs it to be taken, or a port that was free a moment
// ago for a program that must be told its port before it binds it.
#include <cstdint>
#include <sys/socket.h>

namespace Testing {

// Binds a socket of `type` (SOCK_STREAM listens) to a free port on every address; returns its
// descriptor, to be closed by the caller, and the port.
int BoundSocket(int type, std::uint16_t& port);
// A port of `type` (SOCK_STREAM, SOCK_DGRAM) that was free when the call returned.
std::uint16_t FreePort(int type);
inline std::uint16_t FreeUdpPort()
{
  return FreePort(SOCK_DGRAM);
}

}  // namespace Testing
