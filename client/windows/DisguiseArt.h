#pragma once
// The disguise window's pictures, painted in code like the rest of the client's artwork: an
// invented antivirus product, "Hradba", in the common look of such programs (a shield, a scan, a
// calendar, ...), copying no real product's logo or trade mark. Needs a QGuiApplication.
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace Windows {

// The invented product's name, as its caption, banner and texts show it.
inline constexpr const char* DisguiseProduct = "Hradba";

// The product's icon: a shield with a wall, `size` pixels square.
QPixmap DisguiseLogo(int size);
QIcon DisguiseIcon();
// The banner across the top of the window: the logo and "Hradba Anti-Virus".
QPixmap DisguiseBanner(QSize size);
// Section picture `index` of the tree (0 to 8: scan, calendar, results, settings, update, rescue
// disk, encyclopedia, information, help), `size` pixels square; empty for any other index.
QPixmap SectionPicture(int index, int size);

}  // namespace Windows
