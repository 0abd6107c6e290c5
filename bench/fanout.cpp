// fanout: how fast the server engine spreads chat messages to many clients.
//
// The engine runs in a process of its own, so its CPU time and peak memory are measured apart from
// the clients; this process drives every client from one epoll loop over loopback. Run it inside a
// private network namespace (scripts/in-private-net): the engine announces itself by broadcast.
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

#include "ClientFleet.h"
#include "ServerProcess.h"

namespace {

using Bench::TFanoutResult;
using Bench::TLoad;

struct TMeasured {
  TFanoutResult Fanout;
  double ServerCpuSeconds = 0;  // during the run, first message to last copy read
  double RunSeconds = 0;        // wall time of that window
  double BenchCpuSeconds = 0;   // this process, same window: near one core means the clients limit
  long ServerPeakRssKb = 0;
};

double SelfCpuSeconds()
{
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Now()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One row: a fresh server, the clients joined, one measured run, the server stopped.
bool Run(const TLoad& load, TMeasured& measured)
{
  Bench::TServerProcess server;
  Bench::TClientFleet fleet(server.Port(), load);
  if (!fleet.Join()) {
    std::fprintf(stderr, "fanout: %d clients did not all join in time\n", load.Clients);
    return false;
  }
  std::fprintf(stderr, "fanout: %d clients joined; measuring\n", load.Clients);
  const double serverBefore = server.Usage().CpuSeconds;
  const double selfBefore = SelfCpuSeconds();
  const double start = Now();
  measured.Fanout = fleet.Measure();
  measured.RunSeconds = Now() - start;
  measured.BenchCpuSeconds = SelfCpuSeconds() - selfBefore;
  measured.ServerCpuSeconds = server.Usage().CpuSeconds - serverBefore;
  // The clients stay connected until the engine has shut down, so it does not spend the end of its
  // life announcing a thousand departures.
  measured.ServerPeakRssKb = server.Stop().PeakRssKb;
  return true;
}

void PrintHeader()
{
  std::printf("%7s %7s %6s %7s %6s %10s %8s %8s %8s %6s %7s %7s %6s %7s %7s %6s\n", "clients", "senders", "rate",
              "sent", "join s", "lines/s", "p50 ms", "p99 ms", "dups", "dup %", "missing", "srv cpu", "cpu %",
              "us/line", "rss MB", "bench%");
  std::fflush(stdout);
}

void PrintRow(const TLoad& load, const TMeasured& m)
{
  const TFanoutResult& r = m.Fanout;
  const std::string rate = load.Rate > 0 ? std::to_string(static_cast<long>(load.Rate)) : "max";
  const double linesPerSecond = r.Seconds > 0 ? static_cast<double>(r.Delivered) / r.Seconds : 0;
  const double dupPercent = r.Delivered > 0 ? 100.0 * static_cast<double>(r.Duplicates) / static_cast<double>(r.Delivered) : 0;
  const double window = m.RunSeconds > 0 ? m.RunSeconds : 1;
  const double perLine = r.Delivered > 0 ? 1e6 * m.ServerCpuSeconds / static_cast<double>(r.Delivered) : 0;
  std::printf("%7d %7d %6s %7llu %6.2f %10.0f %8.3f %8.3f %8llu %6.1f %7llu %6.2fs %6.0f %7.1f %7.1f %6.0f\n",
              load.Clients, load.Senders, rate.c_str(), static_cast<unsigned long long>(r.Sent), r.JoinSeconds,
              linesPerSecond, r.P50Ms, r.P99Ms, static_cast<unsigned long long>(r.Duplicates), dupPercent,
              static_cast<unsigned long long>(r.Missing), m.ServerCpuSeconds, 100.0 * m.ServerCpuSeconds / window,
              perLine, static_cast<double>(m.ServerPeakRssKb) / 1024.0, 100.0 * m.BenchCpuSeconds / window);
  if (r.Dropped > 0)
    std::printf("        (%d client connections were closed from the engine's side)\n", r.Dropped);
  if (r.Missing > 0)
    std::printf("        (%llu message copies never arrived)\n", static_cast<unsigned long long>(r.Missing));
  std::fflush(stdout);
}

// A run that lost clients or messages measured something other than fan-out.
bool Clean(const TMeasured& m)
{
  return m.Fanout.Dropped == 0 && m.Fanout.Missing == 0;
}

void PrintLegend()
{
  std::printf(
      "\nrate: messages/s per sender (max: next message as soon as the sender's own copy is back, at most\n"
      "      the window ahead). lines/s: message lines read by all clients together, first copies only.\n"
      "p50/p99: sender's write to each receiver's read. dups: copies read a second time (re-sent lines).\n"
      "srv cpu: engine process user+sys during the run; cpu %%: of the run's wall time; us/line: per\n"
      "      line delivered (clock-tick resolution, 10 ms). rss: the engine's peak resident memory.\n"
      "bench%%: this client process's CPU in the run (near 100 means the clients were the limit).\n");
}

// Two sizes, each once flat out and once at a modest steady rate.
std::vector<TLoad> DefaultSuite()
{
  std::vector<TLoad> suite;
  for (const int clients : {100, 1000}) {
    TLoad flat;
    flat.Clients = clients;
    flat.Senders = 4;
    flat.Duration = std::chrono::milliseconds(4000);
    TLoad paced;
    paced.Clients = clients;
    paced.Senders = 1;
    paced.Rate = clients <= 100 ? 200 : 20;
    paced.Duration = std::chrono::milliseconds(3000);
    suite.push_back(flat);
    suite.push_back(paced);
  }
  return suite;
}

void PrintUsage(std::FILE* to)
{
  std::fprintf(to,
      "usage: fanout [--clients N] [--senders S] [--messages M] [--rate R] [--window W]\n"
      "              [--duration SECONDS] [--batch B]\n"
      "Without options runs the default suite (100 and 1000 clients). Any option runs one row:\n"
      "  --clients N    clients joined before measuring (default 100)\n"
      "  --senders S    how many of them send (default 1)\n"
      "  --messages M   messages per sender (default: no limit, the duration decides)\n"
      "  --rate R       messages per second per sender (default: as fast as the window allows)\n"
      "  --window W     a sender's messages not yet back at itself (default 8)\n"
      "  --duration S   how long the senders send, in seconds (default 4)\n"
      "  --batch B      clients connected at once while joining (default 100)\n"
      "Run it inside a private network namespace: scripts/in-private-net build/bench/fanout\n");
}

bool SetOption(TLoad& load, std::string_view name, const char* text)
{
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 0) || value > 1e7)
    return false;
  const auto whole = static_cast<int>(value);
  if (name == "--clients")
    load.Clients = whole;
  else if (name == "--senders")
    load.Senders = whole;
  else if (name == "--messages")
    load.Messages = static_cast<std::uint32_t>(value);
  else if (name == "--rate")
    load.Rate = value;
  else if (name == "--window")
    load.Window = whole;
  else if (name == "--duration")
    load.Duration = std::chrono::milliseconds(static_cast<long>(value * 1000));
  else if (name == "--batch")
    load.JoinBatch = whole;
  else
    return false;
  return true;
}

bool Valid(const TLoad& load)
{
  return load.Clients >= 1 && load.Senders >= 1 && load.Senders <= load.Clients && load.Window >= 1 &&
         load.JoinBatch >= 1 && load.Duration.count() > 0 && load.Duration.count() <= 600'000;
}

// Empty with `ok` false on a bad option; empty with `ok` true after --help.
std::vector<TLoad> ParseOptions(int argc, char** argv, bool& ok)
{
  ok = true;
  if (argc == 1)
    return DefaultSuite();
  TLoad load;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h")
      return {};
    if (i + 1 >= argc || !SetOption(load, name, argv[i + 1])) {
      ok = false;
      return {};
    }
  }
  ok = Valid(load);
  return ok ? std::vector<TLoad>{load} : std::vector<TLoad>{};
}

int RunSuite(const std::vector<TLoad>& suite)
{
  if (std::getenv("CHAT_IN_PRIVATE_NET") == nullptr)
    std::fprintf(stderr, "fanout: not in a private network namespace; prefer scripts/in-private-net\n");
  std::printf("fanout: engine fan-out over loopback; every client acknowledges each line with RPL\n\n");
  PrintHeader();
  int failures = 0;
  for (const TLoad& load : suite) {
    TMeasured measured;
    const bool ran = Run(load, measured);
    if (ran)
      PrintRow(load, measured);
    if (!ran || !Clean(measured))
      ++failures;
  }
  PrintLegend();
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
  try {
    if (argc == 4 && std::string_view(argv[1]) == "--serve")
      return Bench::RunServerChild(std::atoi(argv[2]), std::atoi(argv[3]));
    Bench::RaiseFileLimit();
    // A server process that died early must show up as a failed row, not end this one on SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    bool ok = true;
    const auto suite = ParseOptions(argc, argv, ok);
    if (suite.empty()) {
      if (!ok)
        std::fprintf(stderr, "fanout: bad or missing option value\n");
      PrintUsage(ok ? stdout : stderr);
      return ok ? 0 : 2;
    }
    return RunSuite(suite);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fanout: %s\n", e.what());
    return 1;
  }
}
