#pragma once
// The program's pictures, stored as JPEG in the library's resources and decoded through Qt's
// image reader. A picture that cannot be decoded gives a null pixmap and a warning; the window
// that shows it stays usable.
#include <QPixmap>
#include <QString>

// name: "splash_standard", "splash_tarvik", "splash_veloran", "splash_nesk", "panel_tarvik",
// "panel_veloran".
QPixmap LoadPicture(const QString &name);
