#pragma once
// The line store of the smiley view: every line added, each with the font it is drawn in.
//
// Lines are kept until Clear; the store never trims them. Equal fonts are stored once and shared
// by every line that uses them, so a stored line costs its text and one shared pointer. Used on
// the user-interface thread only.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QColor>
#include <QFont>
#include <QString>

namespace Controls {

// A line's font: face, size, style (bold, italic, underline, strike-out) and colour.
struct TLineFont {
  QFont Font;
  QColor Color = Qt::black;
  friend bool operator==(const TLineFont&, const TLineFont&) = default;
};

// One logical line: the text exactly as added and its font.
struct TStringRES {
  QString Text;
  std::shared_ptr<const TLineFont> Font;  // never null
};

using TPoleStringRES = std::vector<TStringRES>;

class TStringListRES {
public:
  TStringListRES() = default;
  TStringListRES(const TStringListRES&) = delete;
  TStringListRES& operator=(const TStringListRES&) = delete;

  // Appends the line with a copy of `font` (the caller keeps its own), notifies, returns its index.
  int Add(const QString& text, const TLineFont& font);
  int Count() const { return static_cast<int>(Lines.size()); }
  // Removes every line and notifies.
  void Clear();
  const TPoleStringRES& Items() const { return Lines; }
  const TStringRES& operator[](int index) const { return Lines.at(static_cast<std::size_t>(index)); }

  // Called after each Add and Clear, with the store; empty means no one is told.
  std::function<void(TStringListRES& sender)> OnChange;

private:
  std::shared_ptr<const TLineFont> Shared(const TLineFont& font);

  TPoleStringRES Lines;
  // Distinct fonts by QFont::key() and colour; a chat has few, so the map stays small.
  std::unordered_map<QString, std::shared_ptr<const TLineFont>> Fonts;
};

}  // namespace Controls
