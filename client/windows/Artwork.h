#pragma once
// The client's own pictures, painted in code so that they stay sharp at every size: the program's
// logo (two speech bubbles), its name, and the connect dialog's banner. Needs a QGuiApplication.
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSize>

namespace Windows {

// The logo on a transparent background, `size` pixels square.
QPixmap ChatLogo(int size);
// The logo at the sizes a desktop asks for.
QIcon ProgramIcon();
// The program's name in large white letters, for the search window.
QPixmap NameArt(QSize size);
// A short line under the name: what the program is for.
QPixmap TaglineArt(QSize size);
// The connect dialog's banner: a blue band with the logo and the dialog's purpose.
QPixmap ConnectBanner(QSize size);
// A server tower with a speech bubble, `size` pixels square, for the server facts box.
QPixmap ServerArt(int size);
// A picture that `paint` draws on a 16 x 16 grid, scaled to `size` pixels square, on a transparent
// background, antialiased.
QPixmap PaintedOnGrid(int size, void (*paint)(QPainter&));
// Tray picture `index` (0 to 7: shield, player, picture viewer, skull, telephone, smiley, mobile
// phone, globe), `size` pixels square; empty for any other index.
QPixmap TrayPicture(int index, int size);

}  // namespace Windows
