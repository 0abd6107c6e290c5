// The library's exports: the one server of the process behind a C interface.
#include "ServerExports.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "ToolsServer.h"

namespace {

// The process's single server; every export checks it before use, and only CreateServer and
// DestroyServer set it.
std::unique_ptr<ServerControl::TToolsServer> ToolsServer;

char* CopyText(const std::string& text)
{
  // The copy comes from malloc, so it must be released with free; a null result means the
  // allocation failed.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy)
    std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

void StoreError(char** error, const std::string& message)
{
  if (error)
    *error = CopyText(message);
}

template <typename TAction>
bool Guarded(char** error, TAction action)
{
  try {
    action();
    return true;
  } catch (const std::exception& failure) {
    StoreError(error, failure.what());
  } catch (...) {
    StoreError(error, "Unknown error");
  }
  return false;
}

}  // namespace

bool CreateServer(char** error)
{
  // A second call keeps the existing server and reports success.
  if (ToolsServer)
    return true;
  return Guarded(error, [] { ToolsServer = std::make_unique<ServerControl::TToolsServer>(); });
}

void DestroyServer()
{
  // Taken out first, so that the process has no server even while this one shuts down.
  auto server = std::move(ToolsServer);
  server.reset();
}

bool AssignedServer()
{
  return ToolsServer != nullptr;
}

void InitCommandLine(QObject* window)
{
  if (ToolsServer)
    ToolsServer->AttachConsole(window);
}

bool ReadCommand(std::uint8_t* kind, char** text)
{
  // Returns false both when nothing is queued and when an argument pointer is null.
  if (!ToolsServer || !kind || !text)
    return false;
  std::uint8_t lineKind = 0;
  std::string line;
  if (!ToolsServer->ReadConsole(lineKind, line))
    return false;
  *kind = lineKind;
  *text = CopyText(line);
  return true;
}

bool Command(const char* line, char** error)
{
  // With no server or no line, the command counts as done and nothing runs.
  if (!ToolsServer || !line)
    return true;
  return Guarded(error, [line] { ToolsServer->Execute(line); });
}

void CloseCommandLine()
{
  if (ToolsServer)
    ToolsServer->DetachConsole();
}

void ShowSetting(QWidget* parent)
{
  if (ToolsServer)
    ToolsServer->ShowSettings(parent);
}
