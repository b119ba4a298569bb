#pragma once
// The one progress display of the program, as the link sees it: a toolbar with a bold title
// label, two detail labels, a bar and (optionally) an Abort button. The main window owns the
// real one; the link only drives it through TProgressToolbarView, so it never needs the main
// window's class.
//
//   TWidgetProgressToolbar  drives widgets someone else owns (the main window's
//                           Progress_Toolbar, Progress_Label, Progress_Label1, Progress_Label2
//                           and ProgressBar);
//   TProgressToolbarWidget  a toolbar of its own with the same parts, for a program or a test
//                           without a main window.
//
// Showing or hiding the toolbar resets the bar to 0 of 100 and clears the three labels, so a
// new piece of work never starts with the figures of the last one.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QToolButton;

enum class TProgressLabel { Title, Detail1, Detail2 };

class TProgressToolbarView
{
public:
    virtual ~TProgressToolbarView() = default;
    virtual void ShowToolbar(bool visible) = 0;
    virtual bool ToolbarVisible() const = 0;
    virtual void SetLabel(TProgressLabel which, const QString &text) = 0;
    virtual QString Label(TProgressLabel which) const = 0;
    virtual void SetBar(int position, int maximum) = 0;
    virtual int BarPosition() const = 0;
    // The Abort command to offer on the toolbar while work runs; null takes it away. A view
    // without a button of its own ignores it (the command is in the navigator menu as well).
    virtual void SetAbortAction(QAction *action) = 0;
};

class TWidgetProgressToolbar final : public TProgressToolbarView
{
public:
    // Every pointer but abortButton is required; the widgets stay their owner's.
    TWidgetProgressToolbar(QWidget *toolbar, QLabel *title, QLabel *detail1, QLabel *detail2,
                           QProgressBar *bar, QToolButton *abortButton = nullptr);

    void ShowToolbar(bool visible) override;
    bool ToolbarVisible() const override;
    void SetLabel(TProgressLabel which, const QString &text) override;
    QString Label(TProgressLabel which) const override;
    void SetBar(int position, int maximum) override;
    int BarPosition() const override;
    void SetAbortAction(QAction *action) override;

private:
    QLabel *LabelOf(TProgressLabel which) const;
    void Reset();

    QPointer<QWidget> FToolbar;
    QPointer<QLabel> FTitle;
    QPointer<QLabel> FDetail1;
    QPointer<QLabel> FDetail2;
    QPointer<QProgressBar> FBar;
    QPointer<QToolButton> FAbortButton;
};

class TProgressToolbarWidget final : public QWidget, public TProgressToolbarView
{
    Q_OBJECT
public:
    explicit TProgressToolbarWidget(QWidget *parent = nullptr,
                                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~TProgressToolbarWidget() override;

    void ShowToolbar(bool visible) override { FView->ShowToolbar(visible); }
    bool ToolbarVisible() const override { return FView->ToolbarVisible(); }
    void SetLabel(TProgressLabel which, const QString &text) override
    {
        FView->SetLabel(which, text);
    }
    QString Label(TProgressLabel which) const override { return FView->Label(which); }
    void SetBar(int position, int maximum) override { FView->SetBar(position, maximum); }
    int BarPosition() const override { return FView->BarPosition(); }
    void SetAbortAction(QAction *action) override { FView->SetAbortAction(action); }

    QToolButton *AbortButton() const { return FAbortButton; }

private:
    QToolButton *FAbortButton;
    std::unique_ptr<TWidgetProgressToolbar> FView;
};
