#pragma once
// A progress bar over the first panel of the main window's status bar while a file is sent or
// received: bytes done of the total where the total is known, a running count where it is not.
// It shows the transfer heard from last and goes when none is left. GUI thread only.
#include <cstdint>

#include <QString>

class QProgressBar;

namespace Windows {

class TStatusPanels;

// "123 B", "45,6 kB", "7,8 MB": a size as a Czech reader writes it.
QString SizeText(std::int64_t bytes);

class TTransferBar {
public:
  explicit TTransferBar(TStatusPanels* status);

  void Progress(bool sending, const QString& name, std::int64_t done, std::int64_t total, bool ended);
  QProgressBar* Bar() const { return Widget; }
  // Over the first panel as it is now; the window calls it when the panels change width.
  void Place();

private:
  TStatusPanels* Status;
  QProgressBar* Widget;
  bool Running[2] = {false, false};  // receiving, sending
};

}  // namespace Windows
