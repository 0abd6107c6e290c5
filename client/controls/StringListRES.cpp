/*
 * Stores lines with fonts shared by key. Add and Clear each call OnChange afterwards.
 */
#include "StringListRES.h"

namespace Controls {

int TStringListRES::Add(const QString& text, const TLineFont& font)
{
  Lines.push_back({text, Shared(font)});
  const int index = Count() - 1;
  if (OnChange) {
    OnChange(*this);
  }
  return index;
}

void TStringListRES::Clear()
{
  Lines.clear();
  Fonts.clear();
  if (OnChange) {
    OnChange(*this);
  }
}

std::shared_ptr<const TLineFont> TStringListRES::Shared(const TLineFont& font)
{
  // The key includes the ARGB colour, so the same face in two colours gets two entries.
  auto& slot = Fonts[font.Font.key() + QLatin1Char('|') + font.Color.name(QColor::HexArgb)];
  if (!slot) {
    slot = std::make_shared<const TLineFont>(font);
  }
  return slot;
}

}  // namespace Controls
