#pragma once
// TArrangeWindows: the Arrange Windows tool. It shows a scaled map of every monitor's work area
// (black) with a picture of each open program window; the user drags the pictures and applies
// the arrangement, which moves the real windows. The arithmetic is core/ArrangeLayout.h.
//
// Created by the main window's Arrange Windows command into the global `ArrangeWindows`; it
// frees itself when closed. It reaches the main window through the shell alone. Under a compositor
// that places windows itself, Apply moves nothing.
#include "core/shell/ArrangeLayout.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <vector>

class QFrame;
class QMenu;
class TShell;

// A window's picture on the map.
class TNewImage : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    QString Caption;
    bool Sizeable = false;
    QPointer<QWidget> Tag; // the window it stands for; null for a monitor entry
    QPoint Placed;         // where the map put it
};

class TArrangeWindows : public QWidget
{
    Q_OBJECT
public:
    static TArrangeWindows *Open(TShell &shell);

    const TArrangeBounds &Bounds() const { return FBounds; }
    const std::vector<TNewImage *> &Thumbnails() const { return FThumbnails; }
    const std::vector<QFrame *> &MonitorFrames() const { return FMonitorFrames; }
    QFrame *SelectionFrame() const { return FSelectionFrame; }
    QMenu *ArrangeWindows_Menu = nullptr;

    void Apply();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit TArrangeWindows(TShell &shell);
    ~TArrangeWindows() override;
    TShell *Shell() const { return FShellWidget ? &FShell : nullptr; }
    void Build();
    void AddThumbnail(const QRect &screen, QWidget *window);
    void Select(TNewImage *thumbnail, QPoint at);

    TShell &FShell;
    QPointer<QWidget> FShellWidget;
    TArrangeBounds FBounds;
    std::vector<QFrame *> FMonitorFrames;
    std::vector<QRect> FMonitorRects;
    std::vector<TNewImage *> FThumbnails; // monitor entries first, then the windows
    QFrame *FSelectionFrame = nullptr;
    TNewImage *FSelected = nullptr;
    QPoint FDragOrigin;
    bool FDragging = false;
};

extern TArrangeWindows *ArrangeWindows;
