#include "TransferBar.h"

#include <QLocale>
#include <QProgressBar>

#include "StatusPanels.h"

namespace Windows {

namespace {

// The bar counts in thousandths: a file's size does not fit the bar's int.
constexpr int Steps = 1000;

}  // namespace

QString SizeText(std::int64_t bytes)
{
  const QLocale czech(QLocale::Czech);
  if (bytes < 1024)
    return QStringLiteral("%1 B").arg(bytes);
  if (bytes < 1024 * 1024)
    return czech.toString(static_cast<double>(bytes) / 1024, 'f', 1) + QStringLiteral(" kB");
  return czech.toString(static_cast<double>(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

TTransferBar::TTransferBar(TStatusPanels* status) : Status(status), Widget(new QProgressBar(status))
{
  Widget->setObjectName(QStringLiteral("TransferBar"));
  Widget->setTextVisible(true);
  Widget->hide();
}

void TTransferBar::Progress(bool sending, const QString& name, std::int64_t done, std::int64_t total, bool ended)
{
  Running[sending ? 1 : 0] = !ended;
  if (!Running[0] && !Running[1]) {
    Widget->hide();
    return;
  }
  if (ended)
    return;  // the other transfer shows on its next step
  const QString verb = sending ? QStringLiteral("Posílám") : QStringLiteral("Přijímám");
  if (total > 0) {
    Widget->setRange(0, Steps);
    Widget->setValue(static_cast<int>(std::min<std::int64_t>(done, total) * Steps / total));
    Widget->setFormat(QStringLiteral("%1 %2: %3 z %4").arg(verb, name, SizeText(done), SizeText(total)));
  } else {
    // No total: an empty bar whose text counts what has come (a busy bar would hide the text).
    Widget->setRange(0, 1);
    Widget->setValue(0);
    Widget->setFormat(QStringLiteral("%1 %2: %3").arg(verb, name, SizeText(done)));
  }
  Place();
  Widget->show();
  Widget->raise();
}

void TTransferBar::Place()
{
  Widget->setGeometry(2, 3, std::max(Status->Width(0) - 6, 0), Status->height() - 5);
}

}  // namespace Windows
