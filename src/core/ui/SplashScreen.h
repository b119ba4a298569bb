#pragma once
// TSplashScreen: the borderless picture shown while the long-lived windows are created. It
// stays for at least its first tick and until the start-up says the main window is ready,
// then fades out over 2.5 s without holding up the program, and tells the start-up when the
// fade has ended (Finished). Timing rules are TSplashGate's.
#include "core/shell/Startup.h"

#include <QFrame>
#include <QTimer>

class QLabel;
class QPropertyAnimation;

class TSplashScreen : public QFrame
{
    Q_OBJECT
public:
    // The application title picks the picture.
    TSplashScreen(const QString &applicationTitle, QWidget *parent = nullptr);

    void SetMainReady();
    bool CanClose() const { return FGate.CanClose(); }
    const TSplashGate &Gate() const { return FGate; }

    QLabel *Image1 = nullptr;
    QLabel *Tarvik_Image = nullptr;
    QLabel *Veloran_Image = nullptr;
    QLabel *NESK_Image = nullptr;
    QLabel *BetaRelease_Label = nullptr;
    QTimer Timer1;

signals:
    void Finished();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Timer1Timer();
    void StartFade();

    TSplashGate FGate;
    QPropertyAnimation *FFade = nullptr;
};
