#pragma once
// The settings dialog's fields read as values. Pure text work.
#include <optional>

#include <QString>

namespace ServerControl {

// The port field as a TCP port the server can listen on: decimal digits (blanks around them
// allowed) from 1 to 65535; nothing otherwise. 0 ("any free port") is no port a user could be
// told to connect to.
std::optional<int> ReadPortField(const QString& text);

}  // namespace ServerControl
