// Waiting on the GUI thread: the count of waits running one inside another, which an owner asks
// before it frees what a waiting caller still uses.
#include <gtest/gtest.h>

#include <QTimer>

#include "LocalWait.h"
#include "SessionFixture.h"

namespace Testing {
namespace {

using KlientU::ActiveWaits;
using KlientU::WaitFor;

TEST(LocalWait, CountsTheWaitsRunningOneInsideAnother)
{
  EnsureApplication();
  EXPECT_EQ(ActiveWaits(), 0);
  int seenOutside = -1;
  int seenInside = -1;
  bool innerDone = false;
  bool outerDone = false;
  QTimer::singleShot(0, [&] {
    seenOutside = ActiveWaits();
    QTimer::singleShot(0, [&] {
      seenInside = ActiveWaits();
      innerDone = true;
    });
    EXPECT_TRUE(WaitFor([&] { return innerDone; }, 5s));
    outerDone = true;
  });
  EXPECT_TRUE(WaitFor([&] { return outerDone; }, 5s));
  EXPECT_EQ(seenOutside, 1);
  EXPECT_EQ(seenInside, 2);
  EXPECT_EQ(ActiveWaits(), 0);
  // A wait that is over before it starts, and one that runs out, leave nothing counted.
  EXPECT_TRUE(WaitFor([] { return true; }, 1s));
  EXPECT_FALSE(WaitFor([] { return false; }, 10ms));
  EXPECT_EQ(ActiveWaits(), 0);
}

}  // namespace
}  // namespace Testing
