/*
 * Builds a config from the defaults, with the network places replaced by
 * Protocol::ReadNetworkPlaces.
 */
#include "SessionConfig.h"

#include "NetworkEnvironment.h"

namespace KlientU {

TSessionConfig TSessionConfig::FromEnvironment()
{
  TSessionConfig config;
  Protocol::ReadNetworkPlaces(config.TcpPort, config.ServerUdpPort, config.ClientUdpPort, config.BroadcastAddress);
  return config;
}

}  // namespace KlientU
