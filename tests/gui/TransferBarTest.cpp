// The bar of files on their way: what it says for a file sent and one received, and when it goes.
#include <gtest/gtest.h>

#include <QProgressBar>

#include "GuiFixture.h"
#include "StatusPanels.h"
#include "TransferBar.h"

namespace Testing {
namespace {

TEST(TransferBar, ShowsTheTransferHeardLastAndGoesWhenNoneIsLeft)
{
  EnsureGuiApplication();
  Windows::TStatusPanels status(nullptr, {200, 50});
  status.resize(300, Windows::TStatusPanels::DesignHeight);
  Windows::TTransferBar transfers(&status);
  QProgressBar* bar = transfers.Bar();
  EXPECT_TRUE(bar->isHidden());

  transfers.Progress(true, QStringLiteral("fotka.jpg"), 512, 2048, false);
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->value(), 250);
  EXPECT_EQ(bar->maximum(), 1000);
  EXPECT_EQ(bar->format(), QStringLiteral("Posílám fotka.jpg: 512 B z 2,0 kB"));
  EXPECT_EQ(bar->geometry(), QRect(2, 3, 194, Windows::TStatusPanels::DesignHeight - 5)) << "over the first panel";
  status.SetWidth(0, 120);
  transfers.Place();
  EXPECT_EQ(bar->width(), 114);

  // A file coming in meanwhile: its size is not known, so the bar only counts.
  transfers.Progress(false, QStringLiteral("hudba.mp3"), 3 * 1024 * 1024, -1, false);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(bar->format(), QStringLiteral("Přijímám hudba.mp3: 3,0 MB"));

  transfers.Progress(true, QStringLiteral("fotka.jpg"), 2048, 2048, true);
  EXPECT_FALSE(bar->isHidden()) << "one is still coming";
  transfers.Progress(false, QStringLiteral("hudba.mp3"), 4 * 1024 * 1024, -1, true);
  EXPECT_TRUE(bar->isHidden());

  // Files above 2 GB fit the bar's scale too.
  const std::int64_t big = std::int64_t{5} * 1024 * 1024 * 1024;
  transfers.Progress(true, QStringLiteral("obraz.iso"), big / 2, big, false);
  EXPECT_EQ(bar->value(), 500);
}

}  // namespace
}  // namespace Testing
