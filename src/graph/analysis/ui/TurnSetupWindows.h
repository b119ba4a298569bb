#pragma once
// The set-up of two derived channels, from the main window's Tools menu:
//   TRadiusOfTurnDialog     the largest radius of turn and the heading smooth level
//   TDeviationSetupWindow   the reference heading of the centre-line deviation, typed or
//                           averaged from the live heading while the driver holds a straight
//                           line (auto sampling, toggled by the brake trigger)
// The rules and the stored values are in graph/analysis/TurnSettings.h; these are the views.
// The deviation window gets the live samples alone while it is open (the stream receiver's
// DeviationSetup receiver) and hears of silence and source changes on the message hub.
#include <QDialog>
#include <QWidget>

#include <functional>

#include "seams/GraphSeams.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class TDeviationAverager;
class TNumericalEdit;
class TShell;
struct TServices;

class TRadiusOfTurnDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit TRadiusOfTurnDialog(QWidget *parent);
    ~TRadiusOfTurnDialog() override;

    TNumericalEdit *MaxRadiusEdit() const { return FMaxRadius; }
    TNumericalEdit *SmoothEdit() const { return FSmooth; }
    void OkClick();

    // The open dialog, null while none is.
    static TRadiusOfTurnDialog *Current();

private:
    TNumericalEdit *FMaxRadius = nullptr;
    TNumericalEdit *FSmooth = nullptr;
};

// A compass dial: a needle at a heading, north up.
class TCompassDial final : public QWidget
{
    Q_OBJECT
public:
    explicit TCompassDial(QWidget *parent = nullptr);
    void SetPosition(double degrees);
    double Position() const { return FDegrees; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double FDegrees = 0.0;
};

class TDeviationSetupWindow final : public QWidget, public TDeviationSetupService
{
    Q_OBJECT
public:
    // `recalc` recomputes the centre-line deviation of the loaded runs (the main window's).
    TDeviationSetupWindow(TServices &services, TShell &shell, QWidget *parent,
                          std::function<void()> recalc);
    ~TDeviationSetupWindow() override;

    // One live sample of the connected logger.
    void NewSample();
    void NoComms();
    void SourceChanged();
    void ApplyClick();
    void AutoSampleClick();
    void ClearAverageClick();

    QLineEdit *HeadingEdit() const;
    QLabel *InfoLabel() const { return FInfo; }
    QAction *AutoSampleItem() const { return FAutoSample; }
    TCompassDial *Compass() const { return FCompass; }
    // The averaging state, kept between openings of the window.
    static TDeviationAverager &Averager();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void HeadingEdited();
    void ShowInfo(const char *id, const QColor &colour);
    void ShowSampling(bool on);

    TServices &FServices;
    TShell &FShell;
    std::function<void()> FRecalc;
    QToolBar *FToolBar = nullptr;
    QMenu *FMenu = nullptr;
    QAction *FApply = nullptr, *FAutoSample = nullptr, *FClearAverage = nullptr, *FCancel = nullptr;
    QLabel *FInfo = nullptr;
    TCompassDial *FCompass = nullptr;
    QLabel *FAverageLabel = nullptr;
    TNumericalEdit *FHeading = nullptr;
};

QString TurnSetupText(const char *form, const char *id);
