#pragma once
// Edge snapping for a top-level window: once the user has stopped moving it, the window is
// docked against its partner windows, under the main window and onto its monitor's work-area
// edges (WindowSnapping.h), as tool windows have always done while being dragged. Under a
// compositor that places windows itself (Wayland) nothing is moved.
#include <QObject>
#include <QRect>
#include <QTimer>

#include <functional>

class QWidget;

class TWindowSnapper : public QObject
{
    Q_OBJECT
public:
    // `partners` gives the frames of the windows this one docks against (may be empty);
    // `dockBelow` the frame it docks under whatever its horizontal position (the main window),
    // or an empty rectangle.
    explicit TWindowSnapper(QWidget *window, std::function<QList<QRect>()> partners = {},
                            std::function<QRect()> dockBelow = {});

    // Whether this session lets a program place its own windows.
    static bool PlacementAllowed();

    // The position the window would snap to from its current frame; its own when nothing applies.
    QPoint SnappedPosition() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Snap();

    QWidget *FWindow;
    std::function<QList<QRect>()> FPartners;
    std::function<QRect()> FDockBelow;
    QTimer FSettle;
    bool FMoving = false;
};
