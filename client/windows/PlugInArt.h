#pragma once
// The plug-in chooser's two pictures, painted in code. Needs a QGuiApplication.
#include <QPixmap>

namespace Windows {

// Three jigsaw pieces fitting together: things added to the chat. `size` pixels square.
QPixmap PuzzleArt(int size);
// A cable's plug with two pins, `size` pixels square, on a transparent background.
QPixmap PlugArt(int size);

}  // namespace Windows
