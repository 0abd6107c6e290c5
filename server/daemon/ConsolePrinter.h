#pragma once
// chat-server's console window: takes one console line from the library for each console event
// and prints it on standard output.
#include <QObject>

#include <cstdio>
#include <string>

namespace ServerDaemon {

class TConsolePrinter : public QObject {
public:
  TConsolePrinter(std::FILE* output, bool coloured);
  // A line of the host's own (a command's error), printed like a console line of `kind`.
  void Print(const std::string& text, std::uint8_t kind);
  // Prints every console line that waits, so that a line of the host's own comes after them.
  void Drain();

protected:
  bool event(QEvent* event) override;

private:
  std::FILE* Output;
  bool Coloured;
};

}  // namespace ServerDaemon
