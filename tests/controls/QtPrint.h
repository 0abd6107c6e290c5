#pragma once
// Failing checks print Qt strings as text rather than as bytes.
#include <ostream>

#include <QString>

inline void PrintTo(const QString& text, std::ostream* os)
{
  *os << '"' << text.toStdString() << '"';
}
