#pragma once
// The main window as the utility windows see it: a Tools menu, the progress display, and the
// addresses that would have gone to the desktop's link handler.
#include "platform/widgets/CommandRegistry.h"
#include "platform/widgets/ProgressToolbar.h"
#include "platform/widgets/Shell.h"

#include <QAction>
#include <QMenu>
#include <QUrl>
#include <QWidget>

class TFakeShell final : public TShell
{
public:
    TFakeShell()
    {
        Tools = new QMenu(&Window);
        Tools->setObjectName(QStringLiteral("Tools_Item"));
        Tools->addAction(QStringLiteral("Import Data"))
            ->setObjectName(QStringLiteral("Import_Item"));
    }
    QWidget *MainWidget() override { return &Window; }
    TProgressToolbarView &Progress() override { return ProgressDisplay; }
    void LinkNavigatorMenu(QMenu *) override {}
    QMenu *LinkedNavigatorMenu() const override { return nullptr; }
    void LinkActiveWindowNavigator() override {}
    void LinkLargeButtons(QMenu *, int) override {}
    // Keeps only the first flag, so a test can see whether tool windows were left blocked when an
    // operation ended.
    void BlockToolWindows(bool block, bool) override { Blocked = block; }
    void SetMainCommandsEnabled(bool) override {}
    void SetFileCommandsEnabled(bool) override {}
    void AttachSnapping(QWidget *) override {}
    QRect ReadWindowPlacement(const QString &, const QRect &defaults) override { return defaults; }
    void WriteWindowPlacement(const QString &, const QRect &) override {}
    void ShowSourceFile(const QString &line) override { SourceLine = line; }
    void ShowRunTimeLabel() override {}
    void RefreshSplitDisplays() override {}
    TCommandRegistry &Commands() override { return Registry; }
    // Stores the address instead of passing it to the desktop and reports success, so link clicks
    // can be checked without opening anything.
    bool OpenUrl(const QUrl &url) override
    {
        Opened.append(url);
        return true;
    }

    QWidget Window;
    QMenu *Tools;
    TProgressToolbarWidget ProgressDisplay;
    // Declared after Window because members are built in declaration order, so the registry
    // receives an already constructed window.
    TCommandRegistry Registry{Window};
    QList<QUrl> Opened;
    QString SourceLine;
    bool Blocked = false;
};
