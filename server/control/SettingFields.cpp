#include "SettingFields.h"

namespace ServerControl {

std::optional<int> ReadPortField(const QString& text)
{
  const QString digits = text.trimmed();
  if (digits.isEmpty() || digits.size() > 5)
    return std::nullopt;
  int port = 0;
  for (const QChar c : digits) {
    // Only ASCII digits: QString::toInt would take a sign, and isDigit() other scripts' digits.
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
      return std::nullopt;
    port = port * 10 + (c.unicode() - '0');
  }
  if (port < 1 || port > 65535)
    return std::nullopt;
  return port;
}

}  // namespace ServerControl
