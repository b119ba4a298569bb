#pragma once
// The program's pictures, stored as JPEG in the library's resources and decoded through Qt's
// image reader. A picture that cannot be decoded gives a null pixmap and a warning; the window
// that shows it stays usable.
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStyle>

// name: "splash_standard", "splash_tarvik", "splash_veloran", "splash_nesk", "panel_tarvik",
// "panel_veloran".
QPixmap LoadPicture(const QString &name);

// A toolbar image `size` pixels square. A smaller image is centred on a clear square, so that
// every caption under the images of a toolbar sits on the same line; the disabled state is a
// faint grey copy, so that a disabled item reads as disabled whatever colours its image has.
QIcon ToolbarIcon(const QIcon &source, int size);

// ToolbarIcon() of the style's standard picture. The style makes some of its standard icons of
// files at 16, 32 and 128 pixels and decodes every one of them when the icon is made, a cost
// the main window paid at start-up for each toolbar item. Where the icon is the common style's
// own (no desktop icon theme in use), only the file of the size the toolbar draws is read.
QIcon StandardToolbarIcon(const QStyle &style, QStyle::StandardPixmap picture, int size);
