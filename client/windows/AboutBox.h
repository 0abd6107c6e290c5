#pragma once
// "About": what the program is, its version, and whose work it builds on (libraries and pictures)
// with their licences and where to find them.
#include <QDialog>

namespace Windows {

// The credits as plain text lines, one per library or set of pictures.
QStringList AboutCredits();

class TAboutBox : public QDialog {
public:
  explicit TAboutBox(QWidget* parent);
};

}  // namespace Windows
