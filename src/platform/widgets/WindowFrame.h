#pragma once
// A top-level window's frame (title bar and borders, drawn by the window manager) against its
// client area (what Qt's geometry() and setGeometry() speak of). Places the program computes,
// "just below the main window", "under the chart", are places of frames: the title bar must
// not land on what is above. Places it stores and gives back are client areas (geometry()),
// known exactly at any time, also before the window manager has framed the window.
//
// Qt learns a window's frame only once the window manager has framed it. Until then the frame
// of another framed window of the program stands in: one window manager frames them alike.
#include <QMargins>
#include <QRect>

class QWidget;

// The window's frame margins: its own once framed, else another framed top-level window's,
// else none (no window manager, or nothing framed yet).
QMargins FrameMargins(const QWidget &window);

// The client area that puts the window's frame on `frame`.
QRect ClientForFrame(const QWidget &window, const QRect &frame);

// The frame round the window's client area, with the margins above.
QRect FrameOf(const QWidget &window);

// Moves the window, no more than needed, so its frame lies inside the work area of the screen
// it is on (a window that grew wider, in a longer language, or a place stored on a larger
// screen). A window larger than the work area keeps its top-left corner inside.
void KeepOnScreen(QWidget &window);

// The narrowest client width whose title bar shows the window's title whole: the title in a
// bold face beside the window manager's icon and buttons. A small dialog whose contents are
// narrow is otherwise framed so tight that the window manager shortens its title.
int TitleBarWidth(const QWidget &window);
