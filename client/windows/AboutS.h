#pragma once
// "About server": facts about the server the session is connected to (address, port, topic,
// version, how many users), in a small modal box that widens when a value is long.
#include <QDialog>

class QLabel;
class QPushButton;

namespace KlientU {
class TKlient;
}

namespace Windows {

// Where the box's parts go once the values are known: the box widens to hold them with the right
// picture beside them, keeping "OK" centred and the picture at the right edge. A box wide enough
// already keeps its width and places.
struct TAboutPlaces {
  int Width;
  int ButtonLeft;
  int PictureLeft;
};
TAboutPlaces AboutPlacesFor(int width, int buttonLeft, int pictureLeft, int valuesRight, int pictureWidth,
                            int buttonWidth);

class TAboutS : public QDialog {
public:
  static constexpr int DesignWidth = 261;
  static constexpr int DesignHeight = 118;

  // `session` is not owned; it must outlive the box.
  TAboutS(QWidget* parent, KlientU::TKlient* session);

  // Asks the server for its topic and version, fills the values and widens the box to them.
  void FormShow();

private:
  KlientU::TKlient* Session;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QPushButton* Button1 = nullptr;
};

}  // namespace Windows
