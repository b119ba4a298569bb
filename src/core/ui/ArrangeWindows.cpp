#include "core/ui/ArrangeWindows.h"

#include "core/ui/MainTexts.h"
#include "core/ui/MainWindow.h"
#include "core/ui/WindowSnapper.h"
#include "platform/Translations.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QToolBar>

TArrangeWindows *ArrangeWindows = nullptr;

namespace
{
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

// The program's windows a user would arrange: visible, top-level, not a menu or tooltip.
QList<QWidget *> ProgramWindows(const QWidget *except)
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == except || !w->isVisible())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen ||
            type == Qt::Desktop)
            continue;
        windows << w;
    }
    // The main window first, as the map has always listed it.
    if (Main && windows.removeOne(Main))
        windows.prepend(Main);
    return windows;
}
} // namespace

TArrangeWindows *TArrangeWindows::Open()
{
    if (!ArrangeWindows) {
        ArrangeWindows = new TArrangeWindows;
        ArrangeWindows->Build();
    }
    ArrangeWindows->show();
    ArrangeWindows->raise();
    return ArrangeWindows;
}

TArrangeWindows::TArrangeWindows() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("ArrangeWindows"));
    setWindowTitle(QStringLiteral("ArrangeWindows"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 251, 240)); // cream
    setPalette(pal);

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
    if (Main)
        Main->LinkActiveWindowNavigator();
}

void TArrangeWindows::Build()
{
    if (Main) {
        Main->LinkNavigatorMenu(nullptr);
        Main->Progress_Toolbar->show();
        Main->Progress_Label->setText(MainText("IDS_LOADINGARRANGEWINDOWS"));
        Main->Progress_Label2->setText(MainText("IDS_PLEASEWAIT"));
        QCoreApplication::processEvents();
        Main->SetRepGenBlocked(true, true);
        Main->SetGraphBlocked(true, true);
        Main->TBToolbar2->setEnabled(false);
    }

    const QList<QWidget *> windows = ProgramWindows(this);
    for (QWidget *w : windows)
        FBounds.Extend(w->frameGeometry());

    // Below the main window, across its monitor's work area.
    const QScreen *screen = Main ? Main->screen() : QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();
    const int top = Main ? Main->frameGeometry().y() + Main->frameGeometry().height() : work.y();
    QSize tool(work.width(), std::max(200, work.y() + work.height() - top));
    for (const QScreen *s : QGuiApplication::screens())
        FBounds.Extend(s->availableGeometry());
    tool = FitToBounds(FBounds, tool);
    setFixedSize(tool);
    if (TWindowSnapper::PlacementAllowed())
        move(work.x(), top);

    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect mapped = MapToTool(FBounds, tool, s->availableGeometry());
        auto *entry = new TNewImage(this);
        entry->setGeometry(mapped);
        entry->hide();
        FThumbnails.push_back(entry);
        auto *frame = new QFrame(this);
        frame->setGeometry(mapped);
        frame->setAutoFillBackground(true);
        frame->setStyleSheet(QStringLiteral("background: black;"));
        frame->lower();
        FMonitorFrames.push_back(frame);
        FMonitorRects.push_back(mapped);
    }
    for (QWidget *w : windows)
        AddThumbnail(w->frameGeometry(), w);

    if (Main) {
        Main->Progress_Toolbar->hide();
        Main->LinkNavigatorMenu(ArrangeWindows_Menu);
    }
}

void TArrangeWindows::AddThumbnail(const QRect &screen, QWidget *window)
{
    auto *thumb = new TNewImage(this);
    thumb->setGeometry(MapToTool(FBounds, size(), screen));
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
            if (t->Tag)
                t->Tag->move(MapToScreen(FBounds, size(), t->pos()));
        }
    }
    close();
}

void TArrangeWindows::closeEvent(QCloseEvent *event)
{
    if (Main) {
        Main->LinkNavigatorMenu(nullptr);
        Main->SetRepGenBlocked(false, true);
        Main->SetGraphBlocked(false, true);
        Main->TBToolbar2->setEnabled(true);
    }
    QWidget::closeEvent(event);
}
