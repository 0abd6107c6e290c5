// fanout: how fast the chat server spreads messages to many clients, alone or side by side with
// the IRC servers ngircd and inspircd (--compare).
//
// The server runs in a process of its own, so its CPU time and memory are measured apart from
// the clients; this process drives every client from one epoll loop over loopback. Run it inside a
// private network namespace (scripts/in-private-net): our server announces itself by broadcast.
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
#include "Compare.h"
#include "Peers.h"
#include "ServerProcess.h"

namespace {

using Bench::TFanoutResult;
using Bench::TLoad;

// Which of our programs serves: "auto", "daemon" or "engine".
std::string OursOption = "auto";

// One row's results, all taken over the same measured window, so that PrintRow can turn them into
// percentages and per-line costs.
struct TMeasured {
  TFanoutResult Fanout;
  double ServerCpuSeconds = 0;  // during the run, first message to last copy read
  double RunSeconds = 0;        // wall time of that window
  double BenchCpuSeconds = 0;   // this process, same window: near one core means the clients limit
  long ServerPeakRssKb = 0;
};

// User plus system time of this whole process, microseconds folded into seconds. Only differences
// are used: 12.30 before and 14.05 after means the clients spent 1.75 s.
double SelfCpuSeconds()
{
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Now()
{
  // The steady clock cannot jump with the system time; its epoch is arbitrary, so only differences
  // mean anything.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One row: a fresh server, the clients joined, one measured run, the server stopped.
bool Run(const TLoad& load, TMeasured& measured)
{
  // The first entry of Peers(OursOption) is the server measured here. Each row gets a fresh port
  // and scratch folder, so no state carries from one row into the next.
  const Bench::TPeer ours = Bench::Peers(OursOption).front();
  const auto dialect = ours.MakeDialect();
  Bench::TScratchFolder folder;
  const std::uint16_t port = Bench::FreePort();
  Bench::TServerProcess server(ours.Command(folder.Path(), port), port);
  Bench::TClientFleet fleet(server.Port(), load, *dialect);
  // A failed join ends the row before measuring; RunSuite counts it as a failure.
  if (!fleet.Join()) {
    std::fprintf(stderr, "fanout: %d clients did not all join in time\n", load.Clients);
    return false;
  }
  // Progress goes to stderr, so stdout holds only the table. These CPU figures include joining and
  // are not the measured ones.
  std::fprintf(stderr, "fanout: %d clients joined in %.2f s (server cpu %.2f s, clients' cpu %.2f s); measuring\n",
               load.Clients, fleet.JoinTime(), server.Usage().CpuSeconds, SelfCpuSeconds());
  // The readings bracket Measure alone, which keeps joining out of the window. Server usage has
  // clock-tick resolution, so short runs carry an error of a tick or so.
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
  // Each column here matches one field of PrintRow's format; adding a column means changing both.
  // The flush shows the header before a long run when stdout is a pipe.
  std::printf("%7s %7s %6s %7s %6s %10s %8s %8s %8s %6s %7s %7s %6s %7s %7s %6s\n", "clients", "senders", "rate",
              "sent", "join s", "lines/s", "p50 ms", "p99 ms", "dups", "dup %", "missing", "srv cpu", "cpu %",
              "us/line", "rss MB", "bench%");
  std::fflush(stdout);
}

void PrintRow(const TLoad& load, const TMeasured& m)
{
  const TFanoutResult& r = m.Fanout;
  // A rate of 0 means unpaced, shown as "max".
  const std::string rate = load.Rate > 0 ? std::to_string(static_cast<long>(load.Rate)) : "max";
  // Throughput uses the fleet's own measured seconds, not RunSeconds; a zero duration prints 0
  // instead of dividing.
  const double linesPerSecond = r.Seconds > 0 ? static_cast<double>(r.Delivered) / r.Seconds : 0;
  // Relative to first copies delivered: 50 duplicates over 10000 deliveries show as 0.5.
  const double dupPercent =
      r.Delivered > 0 ? 100.0 * static_cast<double>(r.Duplicates) / static_cast<double>(r.Delivered) : 0;
  // Falls back to 1 second so the percentage columns never divide by zero.
  const double window = m.RunSeconds > 0 ? m.RunSeconds : 1;
  // 0.8 s of server CPU over 400000 delivered lines gives 2.0 microseconds per line.
  const double perLine = r.Delivered > 0 ? 1e6 * m.ServerCpuSeconds / static_cast<double>(r.Delivered) : 0;
  std::printf("%7d %7d %6s %7llu %6.2f %10.0f %8.3f %8.3f %8llu %6.1f %7llu %6.2fs %6.0f %7.1f %7.1f %6.0f\n",
              load.Clients, load.Senders, rate.c_str(), static_cast<unsigned long long>(r.Sent), r.JoinSeconds,
              linesPerSecond, r.P50Ms, r.P99Ms, static_cast<unsigned long long>(r.Duplicates), dupPercent,
              static_cast<unsigned long long>(r.Missing), m.ServerCpuSeconds, 100.0 * m.ServerCpuSeconds / window,
              perLine, static_cast<double>(m.ServerPeakRssKb) / 1024.0, 100.0 * m.BenchCpuSeconds / window);
  // Extra lines appear only when the row lost connections or copies, which is also what Clean
  // rejects.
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
  // For 100 and 1000 clients, adds a flat-out row (4 senders, 4 s) and a paced row (1 sender, 3
  // s). The paced rate drops as the room grows, so both paced rows deliver 20000 lines/s: 200 ×
  // 100 and 20 × 1000.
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
  // Goes to stdout after --help and to stderr after a bad option.
  std::fprintf(to,
               "usage: fanout [--ours auto|daemon|engine] [--clients N] [--senders S] [--messages M] [--rate R]\n"
               "              [--window W] [--duration SECONDS] [--batch B] [--line-size B]\n"
               "       fanout --compare [--quick] [--rounds R] [--ours auto|daemon|engine] [--only NAME]\n"
               "                        [--clients N]\n"
               "--compare measures our server, ngircd and inspircd in turn, rooms of 100 and 1000 clients, and\n"
               "prints medians over the rounds (default 3; --quick: 1 round, shorter steps).\n"
               "--ours picks our program: chat-server (daemon), this binary's server mode (engine), or\n"
               "chat-server when it is built (auto, the default).\n"
               "Without options runs our server's default suite (100 and 1000 clients). Any option runs one row:\n"
               "  --clients N    clients joined before measuring (default 100)\n"
               "  --senders S    how many of them send (default 1)\n"
               "  --messages M   messages per sender (default: no limit, the duration decides)\n"
               "  --rate R       messages per second per sender (default: as fast as the window allows)\n"
               "  --window W     a sender's messages not yet back at itself (default 8)\n"
               "  --duration S   how long the senders send, in seconds (default 4)\n"
               "  --batch B      clients connected at once while joining (default 100)\n"
               "  --line-size B  pad messages so that a delivered line is B bytes (default: no padding)\n"
               "Run it inside a private network namespace: scripts/in-private-net build/bench/fanout\n");
}

bool SetOption(TLoad& load, std::string_view name, const char* text)
{
  // Every value is parsed as a double and must fill the whole argument. Negative values, NaN and
  // values above 1e7 are rejected. Integer options truncate, so "2.9" clients gives 2, while
  // --duration keeps the fraction: 1.5 becomes 1500 ms.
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
  else if (name == "--line-size")
    load.LineSize = static_cast<std::size_t>(whole);
  else
    return false;
  return true;
}

bool Valid(const TLoad& load)
{
  // Senders must not outnumber clients, and the duration must be 1 ms to 10 minutes. --messages,
  // --rate and --line-size are not checked here; a rate of 0 means unpaced.
  return load.Clients >= 1 && load.Senders >= 1 && load.Senders <= load.Clients && load.Window >= 1 &&
         load.JoinBatch >= 1 && load.Duration.count() > 0 && load.Duration.count() <= 600'000;
}

// Empty with `ok` false on a bad option; empty with `ok` true after --help.
std::vector<TLoad> ParseOptions(int argc, char** argv, bool& ok)
{
  ok = true;
  // With no arguments, runs the default suite.
  if (argc == 1)
    return DefaultSuite();
  TLoad load;
  // Arguments come in name/value pairs, so the loop steps by two. A name without a value,
  // including a bare "--ours", is a bad option. --help seen before any bad option returns empty
  // with ok true.
  for (int i = 1; i < argc; i += 2) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h")
      return {};
    if (name == "--ours" && i + 1 < argc) {
      OursOption = argv[i + 1];
      // "--ours X" as the only option still runs the default suite; alongside other options it
      // only picks the program.
      if (argc == 3)
        return DefaultSuite();
      continue;
    }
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
  std::printf("fanout: %s fan-out over loopback; every client acknowledges each line with RPL\n\n",
              Bench::Peers(OursOption).front().Name.c_str());
  PrintHeader();
  // A row fails when it did not run or lost clients or messages. Later rows still run, and any
  // failure makes the exit status 1.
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

// --compare [--quick] [--rounds R] [--ours WHICH]; false on a bad option.
bool ParseCompare(int argc, char** argv, Bench::TCompareOptions& options)
{
  // --quick is applied in a first pass, so its defaults cannot overwrite --rounds or --clients
  // given earlier on the line; the second pass then skips it.
  for (int i = 2; i < argc; ++i)
    if (std::string_view(argv[i]) == "--quick")
      options = Bench::QuickCompareOptions();
  for (int i = 2; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--quick")
      continue;
    if (name == "--rounds" && i + 1 < argc) {
      // atoi gives 0 for non-numeric text, which fails the 1 to 20 check.
      options.Rounds = std::atoi(argv[++i]);
      if (options.Rounds < 1 || options.Rounds > 20)
        return false;
    } else if (name == "--ours" && i + 1 < argc) {
      options.Ours = argv[++i];
    } else if (name == "--only" && i + 1 < argc) {
      options.Only = argv[++i];
    } else if (name == "--clients" && i + 1 < argc) {
      // Replaces the default room sizes with this single one; junk parses as 0 and is rejected
      // with anything under 2.
      options.Sizes = {std::atoi(argv[++i])};
      if (options.Sizes.front() < 2)
        return false;
    } else {
      return false;
    }
  }
  // --ours is validated only here, after every other option has parsed.
  return options.Ours == "auto" || options.Ours == "daemon" || options.Ours == "engine";
}

}  // namespace

int main(int argc, char** argv)
{
  try {
    // The child side of TServerProcess runs this binary with "--serve" as its only argument. It
    // returns before the driver's setup below.
    if (argc == 2 && std::string_view(argv[1]) == "--serve")
      return Bench::RunServerChild();
    // Done before any socket opens, since a row of 1000 clients needs that many descriptors here
    // as well.
    Bench::RaiseFileLimit();
    // A server process that died early must show up as a failed row, not end this one on SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // Only a warning; the run goes on outside a namespace.
    if (std::getenv("CHAT_IN_PRIVATE_NET") == nullptr)
      std::fprintf(stderr, "fanout: not in a private network namespace; prefer scripts/in-private-net\n");
    // Exit codes: 2 for usage errors, 1 for failed rows or exceptions, 0 otherwise.
    if (argc >= 2 && std::string_view(argv[1]) == "--compare") {
      Bench::TCompareOptions options;
      if (!ParseCompare(argc, argv, options)) {
        PrintUsage(stderr);
        return 2;
      }
      return Bench::RunComparison(options);
    }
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
    // Exceptions, such as a server whose port never took connections, are reported as one line and
    // give exit status 1.
    std::fprintf(stderr, "fanout: %s\n", e.what());
    return 1;
  }
}
