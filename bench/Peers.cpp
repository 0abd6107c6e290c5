#include "Peers.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace Bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* NgircdProgram = "/usr/sbin/ngircd";
constexpr const char* InspircdProgram = "/usr/sbin/inspircd";

fs::path SelfPath()
{
  return fs::read_symlink("/proc/self/exe");
}

// <build>/bench/fanout -> <build>/server/daemon/chat-server
fs::path DaemonPath()
{
  return SelfPath().parent_path().parent_path() / "server" / "daemon" / "chat-server";
}

void WriteFile(const fs::path& path, const std::string& text)
{
  std::ofstream file(path);
  file << text;
  if (!file)
    throw std::runtime_error("cannot write " + path.string());
}

// The one place that says how our server is started; both programs read the same variables.
TServerCommand OurCommand(bool daemon, const fs::path& folder, std::uint16_t port)
{
  TServerCommand command;
  // chat-server --quiet: the console off, as the IRC servers run with their default logging.
  command.Argv = daemon ? std::vector<std::string>{DaemonPath().string(), "--quiet"}
                        : std::vector<std::string>{SelfPath().string(), "--serve"};
  command.Environment = {
      "CHAT_TCP_PORT=" + std::to_string(port),
      "CHAT_SERVER_UDP_PORT=" + std::to_string(FreePort()),
      "CHAT_CLIENT_UDP_PORT=" + std::to_string(FreePort()),
      // Inside the private network namespace this reaches only the namespace's own sockets.
      "CHAT_BROADCAST_ADDRESS=127.255.255.255",
  };
  command.OutputFile = (folder / "ours.log").string();
  return command;
}

// ngircd 26: MaxPenaltyTime = 0 turns the penalty (and the throttling built on it) off; 0 lifts the
// connection, per-address and join limits; no DNS, ident or PAM look-ups on connect. Its send queue
// (32 KiB per client) and its three commands per client per loop turn are built in.
TServerCommand NgircdCommand(const fs::path& folder, std::uint16_t port)
{
  const fs::path config = folder / "ngircd.conf";
  WriteFile(config,
            "[Global]\n"
            "Name = bench.irc\n"
            "Info = benchmark\n"
            "Listen = 127.0.0.1\n"
            "Ports = " +
                std::to_string(port) +
                "\n"
                "MotdPhrase = benchmark\n"
                "[Limits]\n"
                "MaxConnections = 0\n"
                "MaxConnectionsIP = 0\n"
                "MaxJoins = 0\n"
                "MaxPenaltyTime = 0\n"
                "PingTimeout = 600\n"
                "PongTimeout = 120\n"
                "[Options]\n"
                "DNS = no\n"
                "Ident = no\n"
                "PAM = no\n");
  return {{NgircdProgram, "-n", "-f", config.string()}, {}, (folder / "ngircd.log").string()};
}

// InspIRCd 3: one connect class for everybody with fake lag off, command rate and flood threshold
// out of reach, 64 MiB send queues (hard and soft), 1 MiB receive queue, limits of 100 000
// connections, no host name or ident look-ups.
TServerCommand InspircdCommand(const fs::path& folder, std::uint16_t port)
{
  const fs::path config = folder / "inspircd.conf";
  WriteFile(config,
            "<server name=\"bench.irc\" description=\"benchmark\" network=\"Bench\">\n"
            "<admin name=\"bench\" nick=\"bench\" email=\"bench@bench.irc\">\n"
            "<bind address=\"127.0.0.1\" port=\"" +
                std::to_string(port) +
                "\" type=\"clients\">\n"
                "<connect name=\"bench\" allow=\"*\" timeout=\"120\" pingfreq=\"600\" hardsendq=\"67108864\"\n"
                "  softsendq=\"67108864\" recvq=\"1048576\" threshold=\"100000000\" commandrate=\"100000000\"\n"
                "  fakelag=\"off\" localmax=\"100000\" globalmax=\"100000\" maxconnwarn=\"no\" limit=\"100000\"\n"
                "  resolvehostnames=\"no\" useident=\"no\" maxchans=\"20\">\n"
                "<performance softlimit=\"19000\" somaxconn=\"4096\" clonesonconnect=\"no\" quietbursts=\"yes\">\n"
                "<security hidesplits=\"no\" announceinvites=\"none\">\n"
                "<dns server=\"127.0.0.1\" timeout=\"1\">\n"
                "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" target=\"" +
                (folder / "inspircd.log").string() + "\">\n");
  return {{InspircdProgram, "--config=" + config.string(), "--nofork", "--nopid", "--runasroot"},
          {},
          (folder / "inspircd.out").string()};
}

}  // namespace

std::vector<TPeer> Peers(const std::string& ours)
{
  const bool daemon = ours == "daemon" || (ours == "auto" && ::access(DaemonPath().c_str(), X_OK) == 0);
  std::vector<TPeer> peers;
  peers.push_back({daemon ? "chat-server" : "chat engine", MakeChatDialect,
                   [daemon](const fs::path& folder, std::uint16_t port) { return OurCommand(daemon, folder, port); }});
  if (::access(NgircdProgram, X_OK) == 0)
    peers.push_back({"ngircd", MakeIrcDialect, NgircdCommand});
  if (::access(InspircdProgram, X_OK) == 0)
    peers.push_back({"inspircd", MakeIrcDialect, InspircdCommand});
  return peers;
}

TScratchFolder::TScratchFolder()
{
  std::string pattern = (fs::temp_directory_path() / "fanout-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder");
  Folder = pattern;
}

TScratchFolder::~TScratchFolder()
{
  // FANOUT_KEEP=1 keeps the servers' configuration and logs for a look afterwards.
  if (std::getenv("FANOUT_KEEP") != nullptr) {
    std::fprintf(stderr, "fanout: kept %s\n", Folder.c_str());
    return;
  }
  std::error_code ignored;
  fs::remove_all(Folder, ignored);
}

}  // namespace Bench
