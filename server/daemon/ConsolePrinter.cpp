/*
 * Prints library console lines to a stdio stream: event handles one line per library event, and
 * Drain empties the queue before the host prints its own line.
 */
#include "ConsolePrinter.h"

#include <QEvent>

#include "ConsoleLineFormat.h"
#include "ServerExports.h"

namespace ServerDaemon {

TConsolePrinter::TConsolePrinter(std::FILE* output, bool coloured) : Output(output), Coloured(coloured) {}

void TConsolePrinter::Print(const std::string& text, std::uint8_t kind)
{
  const std::string line = FormatConsoleLine(text, kind, Coloured);
  std::fwrite(line.data(), 1, line.size(), Output);
  // Whoever reads the other end of a pipe wants each line as it happens.
  std::fflush(Output);
}

void TConsolePrinter::Drain()
{
  std::uint8_t kind = 0;
  for (;;) {
    TServerText text;
    // ReadCommand returns false once nothing waits, which ends the loop.
    if (!ReadCommand(&kind, &text))
      return;
    Print(text.c_str(), kind);
  }
}

bool TConsolePrinter::event(QEvent* event)
{
  if (event->type() != QEvent::Type(ServerConsoleEvent))
    return QObject::event(event);
  std::uint8_t kind = 0;
  TServerText text;
  // Takes just one line, because the library posts the next event itself.
  if (ReadCommand(&kind, &text))
    Print(text.c_str(), kind);
  return true;
}

}  // namespace ServerDaemon
