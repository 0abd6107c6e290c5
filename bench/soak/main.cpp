// Soak: N clients join, chat, change nicks, send files and leave at random against one server for a
// bounded time. It checks that every message reached every user present for it exactly once and in
// order, that every file arrived whole, and that the server's memory, descriptors and relay files
// come back to where they were. Not a test: run it with `scripts/in-private-net build/bench/soak/soak`.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <asio.hpp>

#include "Fleet.h"
#include "Ledger.h"
#include "SoakServer.h"

namespace {

using namespace std::chrono_literals;
using Soak::TClock;

constexpr const char* Usage = R"(Usage: soak [--clients N] [--seconds S] [--talk S] [--rename S] [--file S]
            [--stay S] [--away S] [--max-file-kb K] [--seed N]
  --clients N   simulated users (1000)
  --seconds S   length of the churn (600)
  --talk S      mean seconds between one user's messages (60)
  --rename S    mean seconds between one user's nick changes (180)
  --file S      mean seconds between one user's files (600)
  --stay S      mean seconds a user stays before leaving (120)
  --away S      mean seconds a user is away before joining again (5)
Exits 1 when anything was lost, duplicated, reordered or damaged, or something leaked.
)";

bool ParseOptions(int argc, char** argv, Soak::TOptions& o)
{
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc)
      return false;
    const char* v = argv[++i];
    if (a == "--clients")
      o.Clients = std::atoi(v);
    else if (a == "--seconds")
      o.Seconds = std::atoi(v);
    else if (a == "--talk")
      o.TalkEvery = std::atof(v);
    else if (a == "--rename")
      o.RenameEvery = std::atof(v);
    else if (a == "--file")
      o.FileEvery = std::atof(v);
    else if (a == "--stay")
      o.StayFor = std::atof(v);
    else if (a == "--away")
      o.AwayFor = std::atof(v);
    else if (a == "--max-file-kb")
      o.MaxFileKb = std::atoi(v);
    else if (a == "--seed")
      o.Seed = static_cast<unsigned>(std::atoi(v));
    else
      return false;
  }
  return o.Clients > 0 && o.Seconds >= 0 && o.TalkEvery > 0 && o.RenameEvery > 0 && o.FileEvery > 0 && o.StayFor > 0 &&
         o.AwayFor > 0 && o.MaxFileKb > 0;
}

void RaiseFileLimit()
{
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Runs the clients until `done` or the time is up; false when the time ran out.
bool RunUntil(asio::io_context& io, const std::function<bool()>& done, std::chrono::seconds limit,
              const std::function<void()>& every10s = {})
{
  const auto deadline = TClock::now() + limit;
  auto tick = TClock::now() + 10s;
  while (!done()) {
    if (TClock::now() >= deadline)
      return false;
    io.run_one_for(50ms);
    if (every10s && TClock::now() >= tick) {
      tick += 10s;
      every10s();
    }
  }
  return true;
}

// A topic probe, as a client makes one: it also lets the server tidy what it keeps per accept.
void Probe(std::uint16_t port)
{
  asio::io_context io;
  // The clients' io runs in slices; without this it would stop whenever no client has work.
  const auto work = asio::make_work_guard(io);
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(socket, asio::buffer(std::string("GTT\r\n")));
  std::string answer;
  std::error_code error;
  asio::read_until(socket, asio::dynamic_buffer(answer), "\n", error);
}

void PrintFigures(const char* when, const Soak::TServerFigures& f)
{
  std::printf("%-10s heap in use %8.1f KiB  resident %7ld KiB  descriptors %4d  relay files %d\n", when,
              f.HeapBytes / 1024.0, f.RssKb, f.Descriptors, f.RelayFiles);
}

}  // namespace

int main(int argc, char** argv)
{
  Soak::TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(Usage, stderr);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  RaiseFileLimit();
  const auto relayFolder = std::filesystem::temp_directory_path() / ("chat-soak-" + std::to_string(::getpid()));
  std::filesystem::create_directories(relayFolder);
  Soak::TSoakServer server(relayFolder);  // forks: before any thread of ours

  Soak::TLedger warmLedger;
  asio::io_context io;
  // The clients' io runs in slices; without this it would stop whenever no client has work.
  const auto work = asio::make_work_guard(io);
  // Warm-up: everyone joins, acts for a while (files too) and leaves, so that the server's pools
  // and first-use allocations reach their working size before the baseline is taken.
  Soak::TServerFigures baseline;
  {
    Soak::TFleet warm(io, server.Port(), options, warmLedger);
    warm.Start(5, false);
    if (!RunUntil(
            io, [&] { return warm.Named() == options.Clients; }, 120s))
      std::printf("warm-up: only %d of %d clients joined\n", warm.Named(), options.Clients);
    warm.Finish();
    RunUntil(
        io, [&] { return warm.Connected() == 0; }, 60s);
    warm.Start(1, true);
    RunUntil(
        io, [] { return false; }, 10s);
    warm.Finish();
    RunUntil(
        io, [&] { return warm.Connected() == 0 && warm.FilesInFlight() == 0; }, 60s);
    warm.ForceClose();
    io.run_for(1s);
  }
  Probe(server.Port());
  io.run_for(1s);
  baseline = server.Measure();
  PrintFigures("baseline", baseline);

  Soak::TLedger ledger;
  Soak::TServerFigures peak = baseline;
  int forced = 0;
  std::uint64_t unexpected = 0, givenUp = 0;
  const auto started = TClock::now();
  {
    Soak::TFleet fleet(io, server.Port(), options, ledger);
    fleet.Start(options.AwayFor, true);
    const auto sample = [&] {
      const auto f = server.Measure();
      peak.HeapBytes = std::max(peak.HeapBytes, f.HeapBytes);
      peak.RssKb = std::max(peak.RssKb, f.RssKb);
      peak.Descriptors = std::max(peak.Descriptors, f.Descriptors);
      const auto& r = ledger.Counts();
      std::printf(
          "%4llds  in chat %4d  messages %llu  delivered %llu  files %llu  heap %.1f MiB  rss %ld MiB  fds %d\n",
          static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(TClock::now() - started).count()),
          fleet.Named(), static_cast<unsigned long long>(r.Messages), static_cast<unsigned long long>(r.Deliveries),
          static_cast<unsigned long long>(r.FilesSent), f.HeapBytes / 1048576.0, f.RssKb / 1024, f.Descriptors);
    };
    RunUntil(
        io, [] { return false; }, std::chrono::seconds(options.Seconds), sample);
    fleet.Finish();
    RunUntil(
        io, [&] { return fleet.Connected() == 0 && fleet.FilesInFlight() == 0; }, 120s, sample);
    forced = fleet.ForceClose();
    io.run_for(2s);
    unexpected = fleet.Unexpected;
    givenUp = fleet.FilesGivenUp;
  }
  const double seconds = std::chrono::duration<double>(TClock::now() - started).count();
  Probe(server.Port());
  io.run_for(2s);
  const Soak::TServerFigures end = server.Measure();
  PrintFigures("peak", peak);
  PrintFigures("end", end);
  // Once more after a pause: what was only on its way out has gone by then.
  io.run_for(5s);
  Probe(server.Port());
  io.run_for(1s);
  PrintFigures("end + 6s", server.Measure());

  const Soak::TReport r = ledger.Check();
  std::printf("clients %d for %ds (%.0fs with the leaving)\n", options.Clients, options.Seconds, seconds);
  std::printf(
      "sessions %llu: left cleanly %llu, abruptly %llu, closed by the server unasked %llu, forced at the end %d\n",
      static_cast<unsigned long long>(r.Sessions), static_cast<unsigned long long>(r.CleanLeaves),
      static_cast<unsigned long long>(r.AbruptLeaves), static_cast<unsigned long long>(unexpected), forced);
  std::printf(
      "messages %llu, copies delivered %llu (%.0f/s), copies that had to arrive %llu, missing %llu, duplicated %llu, "
      "out of order %llu, re-sends %llu\n",
      static_cast<unsigned long long>(r.Messages), static_cast<unsigned long long>(r.Deliveries),
      r.Deliveries / seconds, static_cast<unsigned long long>(r.Expected), static_cast<unsigned long long>(r.Missing),
      static_cast<unsigned long long>(r.Duplicates), static_cast<unsigned long long>(r.OutOfOrder),
      static_cast<unsigned long long>(r.Resends));
  std::printf("nick changes %llu (refused %llu); files sent %llu, received %llu, lost %llu, damaged %llu\n",
              static_cast<unsigned long long>(r.NickChanges), static_cast<unsigned long long>(r.Refusals),
              static_cast<unsigned long long>(r.FilesSent), static_cast<unsigned long long>(r.FilesReceived),
              static_cast<unsigned long long>(r.FilesLost), static_cast<unsigned long long>(r.FilesDamaged));

  // Memory may differ by what the allocator keeps for itself; a leak per session or per message
  // would show as far more than this over thousands of them.
  constexpr long HeapSlack = 512 * 1024;
  const bool memoryBack = end.HeapBytes <= baseline.HeapBytes + HeapSlack;
  const bool ok = r.Missing == 0 && r.Duplicates == 0 && r.OutOfOrder == 0 && r.FilesLost == 0 && r.FilesDamaged == 0 &&
                  r.Refusals == 0 && unexpected == 0 && givenUp == 0 && forced == 0 && memoryBack &&
                  end.Descriptors == baseline.Descriptors && end.RelayFiles == 0 && server.Alive();
  std::printf("heap %+.1f KiB against the baseline; descriptors %+d; relay files left %d\n",
              (end.HeapBytes - baseline.HeapBytes) / 1024.0, end.Descriptors - baseline.Descriptors, end.RelayFiles);
  std::printf("%s\n", ok ? "PASS: nothing lost, nothing leaked" : "FAIL");
  std::error_code ignored;
  std::filesystem::remove_all(relayFolder, ignored);
  return ok ? 0 : 1;
}
