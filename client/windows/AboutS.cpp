/*
 * Shows facts about the connected server in a box of fixed design size with parts placed by pixel.
 * The constructor places the captions, an empty value label, two pictures and OK. FormShow queries
 * the session and fills the values. It then passes their right edge to AboutPlacesFor, applies the
 * width and places it returns, and centres the box on its parent.
 */
#include "AboutS.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "Artwork.h"
#include "KlientU.h"
#include "UiText.h"

namespace Windows {

namespace {

// Kept both between the values' right end and the picture, and between the picture and the box's
// right edge.
constexpr int PictureMargin = 8;
// The captions end where the design's did, a little before the values: fonts wider than the
// design's then grow them to the left, towards the free space beside the picture.
constexpr int CaptionsRight = 130;

QLabel* Picture(QWidget* parent, const char* name, const QRect& place, const QPixmap& pixmap)
{
  auto* picture = new QLabel(parent);
  picture->setObjectName(QLatin1String(name));
  picture->setGeometry(place);
  picture->setPixmap(pixmap);
  return picture;
}

}  // namespace

// Example: the values end at 250 with a picture 49 wide, so need = 250 + 49 + 8 = 307. The box
// becomes 307 wide, OK goes to 307/2 - 75/2 = 153 - 37 = 116, and the picture to 307 - 49 - 8 =
// 250. Values ending at 150 give 207, below 261, and nothing moves.
TAboutPlaces AboutPlacesFor(int width, int buttonLeft, int pictureLeft, int valuesRight, int pictureWidth,
                            int buttonWidth)
{
  const int need = valuesRight + pictureWidth + PictureMargin;
  if (width >= need)
    return {width, buttonLeft, pictureLeft};
  return {need, need / 2 - buttonWidth / 2, need - pictureWidth - PictureMargin};
}

TAboutS::TAboutS(QWidget* parent, KlientU::TKlient* session) : QDialog(parent), Session(session)
{
  setObjectName(QStringLiteral("AboutS"));
  setWindowTitle(QStringLiteral("About server"));
  setFixedSize(DesignWidth, DesignHeight);
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

  Label1 = new QLabel(QStringLiteral("IP adresa :\nPort :\nTopic :\nVerze :\nPočet klientů :"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignRight | Qt::AlignTop);
  Label1->adjustSize();
  // The captions are right-aligned to end at CaptionsRight, so adjustSize must run first to give
  // the width the move subtracts.
  Label1->move(CaptionsRight - Label1->width(), 8);

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  // The topic is whatever the server's operator typed: never markup.
  Label2->setTextFormat(Qt::PlainText);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The values start 6 pixels past the captions' end (130 to 136).
  Label2->move(136, 8);

  Image1 = Picture(this, "Image1", {8, 8, 33, 33}, ChatLogo(33));
  Image2 = Picture(this, "Image2", {208, 6, 49, 49}, ServerArt(49));

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(96, 88, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutS::FormShow()
{
  QStringList values;
  // Each value is one line, in the order of the captions. The count shown is one more than Users
  // holds.
  values << ToUi(Session->Host()) << QString::number(Session->Port()) << ToUi(Session->QueryTopic(Session->Host()))
         << ToUi(Session->QueryVersion()) << QString::number(Session->Users.Count() + 1);
  Label2->setText(values.join(QLatin1Char('\n')));
  // adjustSize makes the label as wide as its longest line, and its right edge is what
  // AboutPlacesFor needs.
  Label2->adjustSize();

  const TAboutPlaces places = AboutPlacesFor(width(), Button1->x(), Image2->x(), Label2->x() + Label2->width(),
                                             Image2->width(), Button1->width());
  setFixedWidth(places.Width);
  Button1->move(places.ButtonLeft, Button1->y());
  Image2->move(places.PictureLeft, Image2->y());
  // Centring comes after the width change, so it uses the final size; without a parent the box
  // stays where it was.
  if (parentWidget())
    move(parentWidget()->geometry().center() - rect().center());
}

}  // namespace Windows
