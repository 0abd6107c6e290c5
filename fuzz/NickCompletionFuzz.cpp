// Nick completion over any text, caret and nick list.
#include <cstdint>

#include <QString>
#include <QStringList>

#include "FuzzCheck.h"
#include "NickCompletion.h"

using Fuzz::Require;

namespace {

// Compares only the first prefix.size() UTF-16 units and folds only a–z to upper case, so "karel"
// begins with "KA" but any other letter, accented or not, must match exactly.
bool StartsWithAsciiFolded(const QString& nick, const QString& prefix)
{
  if (prefix.size() > nick.size())
    return false;
  for (qsizetype i = 0; i < prefix.size(); ++i) {
    const char16_t a = nick[i].unicode(), b = prefix[i].unicode();
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
    if (fold(a) != fold(b))
      return false;
  }
  return true;
}

}  // namespace

// Input: two bytes of caret, the text, then the nicks, one per line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  // The first two bytes are the caret, so shorter inputs have no text to complete.
  if (size < 2)
    return 0;
  const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2));
  QStringList parts = all.split(QLatin1Char('\n'));
  // The first line is the text, and every later line is one nick of the list, empty lines
  // included.
  const QString text = parts.takeFirst();
  // The two bytes are read little-endian and reduced to 0..text.size(). For example, 0x05 0x01
  // gives 261, and with a text of 10 units that is 261 % 11 = 8.
  const int caret = (data[0] | data[1] << 8) % (static_cast<int>(text.size()) + 1);

  const auto done = Controls::CompleteNick(text, caret, parts);
  if (!done)
    return 0;
  Require(done->Start >= 0 && done->Start + done->Length == caret, "the prefix ends at the caret");
  Require(done->Length > 0, "an empty prefix completes nothing");
  const QString prefix = text.mid(done->Start, done->Length);
  Require(!prefix.contains(QLatin1Char(' ')), "the prefix is one word");
  Require(done->Start == 0 || text[done->Start - 1] == QLatin1Char(' '), "the prefix starts after a space");
  Require(done->Text == text.left(done->Start) + done->Insert + text.mid(caret), "the text around is kept");
  Require(done->Caret == done->Start + done->Insert.size(), "the caret follows the insert");

  // At the start of the text the nick comes with ": " after it.
  QString nick = done->Insert;
  // A completion at position 0 carries ": " after the nick, so it is chopped before the nick is
  // looked up in the list.
  if (done->Start == 0) {
    Require(nick.endsWith(QStringLiteral(": ")), "a nick that begins the text is followed by \": \"");
    nick.chop(2);
  }
  const qsizetype match = parts.indexOf(nick);
  Require(match >= 0, "the insert is a nick of the list");
  Require(StartsWithAsciiFolded(parts[match], prefix), "the nick begins with the prefix");
  // No nick before the match may begin with the prefix under the same folding, so the completion
  // has to be the earliest one in list order.
  for (qsizetype i = 0; i < match; ++i)
    Require(!StartsWithAsciiFolded(parts[i], prefix) || parts[i] == parts[match], "the first matching nick");
  return 0;
}
