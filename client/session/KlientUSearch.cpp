// The session's side of the server search.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "KlientU.h"
#include "LocalWait.h"

namespace KlientU {

std::string TKlient::FindServer()
{
  const auto run = TSearchRun::Join(Config, false);
  WaitFor([&] { return !run->Answers().empty() || SearchStopped || run->Expired(); },
          run->Remaining() + std::chrono::milliseconds(100));
  std::string result = "127.0.0.1";
  if (!run->Answers().empty()) {
    result = run->Answers().front();
    LastSearchEnd = TSearchEnd::Answered;
  } else {
    LastSearchEnd = SearchStopped ? TSearchEnd::Stopped : TSearchEnd::TimedOut;
  }
  // Cleared so that a stop requested for this search does not end the next one.
  SearchStopped = false;
  return result;
}

void TKlient::FindServers(std::vector<std::string>* list, const TSearchProgress& progress)
{
  const auto run = TSearchRun::Join(Config, true);
  if (!run->Bound())
    throw std::runtime_error(run->BindError().toStdString());
  // Progress counts whole seconds rounded up: a 5000 ms search gives 5 steps, and 4300 ms
  // remaining reports step 1.
  const int maximum = static_cast<int>(std::ceil(run->Length().count() / 1000.0));
  int shown = 0;
  if (progress)
    progress(0, maximum);
  const auto report = [&] {
    const int position = maximum - static_cast<int>(run->Remaining().count() / 1000);
    if (progress && position != shown)
      progress(position, maximum);
    shown = position;
  };
  WaitFor(
      [&] {
        report();
        return run->Expired();
      },
      run->Remaining() + std::chrono::milliseconds(100));
  report();
  if (list == nullptr)
    return;
  // Answers from the own machine and addresses already in the list are left out.
  for (const std::string& address : run->Answers())
    if (address != "127.0.0.1" && std::find(list->begin(), list->end(), address) == list->end())
      list->push_back(address);
}

}  // namespace KlientU
