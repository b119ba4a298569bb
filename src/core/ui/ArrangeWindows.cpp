/*
 * Implements the Arrange Windows tool as one window held in the global ArrangeWindows. Build
 * collects the program windows and extends FBounds over their frames and every monitor's work
 * area. It then sizes the tool below the main window and adds, per monitor, a hidden entry and a
 * black frame, then one picture per window. A press selects a picture under a red frame, a move
 * drags the frame, and a release settles both through DropPosition. Apply moves the real windows,
 * and closing gives the shell back its tool windows and commands.
 */
#include "core/ui/ArrangeWindows.h"

#include "core/ui/MainTexts.h"
#include "core/ui/WindowSnapper.h"
#include "platform/Translations.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolBar>

// Set by Open and cleared by the destructor, so at most one tool exists at a time.
TArrangeWindows *ArrangeWindows = nullptr;

namespace
{
// Each row holds an id and its text in English, French, German and Italian, registered under the
// context that ArrangeText looks up.
const TTranslationEntry ArrangeTexts[] = {
    {"IDS_ARRANGEWINDOWS", "Arrange Windows", "Organiser les fenêtres", "Fenster anordnen",
     "Disponi finestre"},
    {"IDS_APPLY", "Apply", "Appliquer", "Übernehmen", "Applica"},
    {"IDS_CANCEL", "Cancel", "Annuler", "Abbrechen", "Annulla"},
    {"IDS_ARRANGEHINT",
     "Click and drag any of the windows to a desired position within the available screen area, "
     "shown with a black background",
     "Cliquez sur une fenêtre et faites-la glisser à la position voulue dans la zone d'écran "
     "disponible, affichée sur fond noir",
     "Klicken Sie auf ein Fenster und ziehen Sie es an die gewünschte Stelle im verfügbaren "
     "Bildschirmbereich, der schwarz hinterlegt ist",
     "Fare clic su una finestra e trascinarla nella posizione desiderata all'interno dell'area "
     "dello schermo disponibile, mostrata su sfondo nero"},
};
const TTranslationRegistrar ArrangeRegistrar("TArrangeWindows", ArrangeTexts);

QString ArrangeText(const char *id)
{
    return Tr("TArrangeWindows", id);
}

// The program's windows a user would arrange: visible, top-level, not a menu or tooltip. Tool
// windows that this tool hides while it works (the graph's) say so and are counted all the same.
QList<QWidget *> ProgramWindows(const QWidget *except, QWidget *main)
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // A hidden window is kept only when it carries a true arrangeWhenHidden property; the tool
        // itself is always skipped.
        if (w == except || (!w->isVisible() && !w->property("arrangeWhenHidden").toBool()))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen ||
            type == Qt::Desktop)
            continue;
        windows << w;
    }
    // The main window first, as the map has always listed it.
    if (main && windows.removeOne(main))
        windows.prepend(main);
    return windows;
}
} // namespace

TArrangeWindows *TArrangeWindows::Open(TShell &shell)
{
    // A second Open reuses the existing tool and only brings it forward, without rebuilding the
    // map.
    if (!ArrangeWindows) {
        ArrangeWindows = new TArrangeWindows(shell);
        ArrangeWindows->Build();
    }
    ArrangeWindows->show();
    ArrangeWindows->raise();
    return ArrangeWindows;
}

TArrangeWindows::TArrangeWindows(TShell &shell)
    : QWidget(nullptr, Qt::Window), FShell(shell), FShellWidget(shell.MainWidget())
{
    setObjectName(QStringLiteral("ArrangeWindows"));
    setWindowTitle(QStringLiteral("ArrangeWindows"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 251, 240)); // cream
    setPalette(pal);

    // Build hands this menu to the shell's navigator, and closing takes it back. Its title and
    // hint entries are disabled, so only Apply and Cancel act.
    ArrangeWindows_Menu = new QMenu(this);
    QAction *title = ArrangeWindows_Menu->addAction(ArrangeText("IDS_ARRANGEWINDOWS"));
    title->setEnabled(false);
    connect(ArrangeWindows_Menu->addAction(ArrangeText("IDS_APPLY")), &QAction::triggered, this,
            &TArrangeWindows::Apply);
    connect(ArrangeWindows_Menu->addAction(ArrangeText("IDS_CANCEL")), &QAction::triggered, this,
            &QWidget::close);
    ArrangeWindows_Menu->addAction(ArrangeText("IDS_ARRANGEHINT"))->setEnabled(false);
}

TArrangeWindows::~TArrangeWindows()
{
    if (ArrangeWindows == this)
        ArrangeWindows = nullptr;
    // Shell answers null once the main widget is gone, so a tool that outlives the main window
    // touches nothing.
    if (TShell *shell = Shell())
        shell->LinkActiveWindowNavigator();
}

void TArrangeWindows::Build()
{
    TShell *shell = Shell();
    QWidget *main = shell ? shell->MainWidget() : nullptr;
    // Taken before the tool windows are hidden below, so the hidden ones are arranged too.
    const QList<QWidget *> windows = ProgramWindows(this, main);
    if (shell) {
        shell->LinkNavigatorMenu(nullptr);
        TProgressToolbarView &progress = shell->Progress();
        progress.ShowToolbar(true);
        progress.SetLabel(TProgressLabel::Title, MainText("IDS_LOADINGARRANGEWINDOWS"));
        progress.SetLabel(TProgressLabel::Detail2, MainText("IDS_PLEASEWAIT"));
        // Lets the progress toolbar paint before the slower steps below run.
        QCoreApplication::processEvents();
        shell->BlockToolWindows(true, true);
        shell->SetMainCommandsEnabled(false);
    }

    for (QWidget *w : windows)
        FBounds.Extend(w->frameGeometry());

    // Below the main window, across its monitor's work area.
    const QScreen *screen = main ? main->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();
    // The tool's height runs from the main frame's bottom to the work area's bottom, at least 200.
    // For a work area at y 0 with height 1040, a main bottom at 300 gives 740, and a main bottom
    // at 900 gives 200.
    const int top = main ? main->frameGeometry().y() + main->frameGeometry().height() : work.y();
    QSize tool(work.width(), std::max(200, work.y() + work.height() - top));
    for (const QScreen *s : QGuiApplication::screens())
        FBounds.Extend(s->availableGeometry());
    tool = FitToBounds(FBounds, tool);
    setFixedSize(tool);
    if (TWindowSnapper::PlacementAllowed())
        move(work.x(), top);

    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect mapped = MapToTool(FBounds, tool, s->availableGeometry());
        // The monitor entry is a hidden picture with no Tag, so hit tests and Apply pass over it.
        // It still counts among the rectangles DropPosition weighs.
        auto *entry = new TNewImage(this);
        entry->setGeometry(mapped);
        entry->hide();
        FThumbnails.push_back(entry);
        auto *frame = new QFrame(this);
        frame->setGeometry(mapped);
        frame->setAutoFillBackground(true);
        frame->setStyleSheet(QStringLiteral("background: black;"));
        // Keeps each black frame beneath every other child, the window pictures included.
        frame->lower();
        FMonitorFrames.push_back(frame);
        FMonitorRects.push_back(mapped);
    }
    // The windows come after the monitor entries, so the main window, listed first, lies lowest
    // among the pictures.
    for (QWidget *w : windows)
        AddThumbnail(w->frameGeometry(), w);

    if (shell) {
        shell->Progress().ShowToolbar(false);
        shell->LinkNavigatorMenu(ArrangeWindows_Menu);
    }
}

void TArrangeWindows::AddThumbnail(const QRect &screen, QWidget *window)
{
    auto *thumb = new TNewImage(this);
    // Mapped with the tool's final size, which Build fixed before calling this.
    thumb->setGeometry(MapToTool(FBounds, size(), screen));
    // Placed keeps the mapped start, which Apply hands to AppliedPosition together with the
    // picture's final position.
    thumb->Placed = thumb->pos();
    thumb->setScaledContents(true);
    thumb->setFrameStyle(QFrame::Box);
    thumb->Caption = window->windowTitle();
    thumb->Sizeable = window->minimumSize() != window->maximumSize();
    thumb->Tag = window;
    thumb->setPixmap(window->grab());
    thumb->setAttribute(Qt::WA_TransparentForMouseEvents); // the tool takes the mouse
    thumb->show();
    FThumbnails.push_back(thumb);
}

void TArrangeWindows::Select(TNewImage *thumbnail, QPoint at)
{
    FDragOrigin = at;
    // Pressing the picture already selected only starts a new drag. Otherwise the old frame is
    // deleted and a new one is made over the chosen picture.
    if (FSelectionFrame && FSelected == thumbnail) {
        FDragging = true;
        return;
    }
    delete FSelectionFrame;
    FSelectionFrame = new QFrame(this);
    FSelectionFrame->setGeometry(thumbnail->geometry());
    FSelectionFrame->setStyleSheet(QStringLiteral("border: 2px solid red;"));
    FSelectionFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    FSelectionFrame->show();
    FSelectionFrame->raise();
    FSelected = thumbnail;
    FDragging = true;
    setWindowTitle(thumbnail->Caption);
}

void TArrangeWindows::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // The selection frame is tested first, since it lies over the pictures and moves away from its
    // picture during a drag.
    if (FSelectionFrame && FSelectionFrame->geometry().contains(at)) {
        FDragOrigin = at;
        FDragging = true;
        return;
    }
    // The picture drawn last lies on top.
    for (auto it = FThumbnails.rbegin(); it != FThumbnails.rend(); ++it) {
        TNewImage *thumb = *it;
        if (thumb->Tag && thumb->geometry().contains(at)) {
            Select(thumb, at);
            return;
        }
    }
}

void TArrangeWindows::mouseMoveEvent(QMouseEvent *event)
{
    if (!FSelectionFrame || !FDragging)
        return;
    const QPoint at = event->position().toPoint();
    // Moves by the mouse's change since the last event: going from (100,50) to (110,45) shifts the
    // frame by (10,-5). The picture itself waits for the release.
    FSelectionFrame->move(FSelectionFrame->pos() + (at - FDragOrigin));
    FDragOrigin = at;
}

void TArrangeWindows::mouseReleaseEvent(QMouseEvent *)
{
    if (!FSelectionFrame || !FDragging || !FSelected)
        return;
    std::vector<QRect> thumbs;
    for (const TNewImage *t : FThumbnails)
        thumbs.push_back(t->geometry());
    // DropPosition gets the dragged frame, the picture's old rectangle, every thumbnail including
    // this one, and the monitor rectangles. Both frame and picture go where it answers.
    const QPoint to = DropPosition(FSelectionFrame->geometry(), FSelected->geometry(), thumbs,
                                   FMonitorRects, size());
    FSelectionFrame->move(to);
    FSelected->move(to);
    FDragging = false;
}

void TArrangeWindows::Apply()
{
    if (TWindowSnapper::PlacementAllowed()) {
        for (const TNewImage *t : FThumbnails) {
            if (!t->Tag)
                continue;
            // A picture for which AppliedPosition answers nothing leaves its window where it is.
            if (const std::optional<QPoint> to =
                    AppliedPosition(FBounds, size(), t->Placed, t->pos()))
                t->Tag->move(*to);
        }
    }
    close();
}

void TArrangeWindows::closeEvent(QCloseEvent *event)
{
    // Undoes Build's changes to the shell. Cancel, Apply and the title bar's close all come
    // through here.
    if (TShell *shell = Shell()) {
        shell->LinkNavigatorMenu(nullptr);
        shell->BlockToolWindows(false, true);
        shell->SetMainCommandsEnabled(true);
    }
    QWidget::closeEvent(event);
}
