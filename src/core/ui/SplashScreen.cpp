#include "core/ui/SplashScreen.h"

#include "core/settings/RegistryRoutines.h"
#include "core/settings/SettingsSections.h"
#include "core/ui/Pictures.h"
#include "platform/Translations.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>

namespace
{
// The label of one edition's picture, hidden and still without it: only the edition's own is
// decoded (each decoded picture cost the start about a megabyte of fresh memory).
QLabel *Picture(QWidget *parent, const char *name, const char *picture, QRect geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setProperty("picture", QLatin1String(picture));
    label->setGeometry(geometry);
    label->setScaledContents(true);
    label->hide();
    return label;
}

void ShowPicture(QLabel *label)
{
    label->setPixmap(LoadPicture(label->property("picture").toString()));
    label->show();
}
} // namespace

TSplashScreen::TSplashScreen(const QString &applicationTitle, QWidget *parent)
    : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashScreen"));
    setFixedSize(400, 214);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = Picture(this, "Image1", "splash_standard", QRect(17, 31, 360, 152));
    Tarvik_Image =
        Picture(this, "Tarvik_Image", "splash_tarvik", QRect(17, 31, 360, 152));
    Veloran_Image =
        Picture(this, "Veloran_Image", "splash_veloran", QRect(6, 43, 390, 128));
    NESK_Image = Picture(this, "NESK_Image", "splash_nesk", QRect(6, 45, 390, 201));

    // Empty and hidden in a release build; the main window's beta item copies it.
    BetaRelease_Label = new QLabel(this);
    BetaRelease_Label->setObjectName(QStringLiteral("BetaRelease_Label"));
    BetaRelease_Label->clear();
    BetaRelease_Label->hide();
    BetaRelease_Label->move((width() - BetaRelease_Label->width()) / 2, 16);

    // A wide screen stretches the picture; its left edge moves to keep it in the middle.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        for (QLabel *l : {Image1, Tarvik_Image})
            l->move(SplashPictureLeft(l->x(), s.width(), s.height()), l->y());
        move(screen->availableGeometry().center() - rect().center());
    }

    // The interface language is known from here on; the main window's texts made before it
    // reads the setting again (the names of the splits) already follow it.
    SetLanguage(
        TRegistryRoutines::ReadWriteInteger(Sections::Options, u"Language", true, RegRead, 1));

    switch (SplashPictureFor(applicationTitle)) {
    case TSplashPicture::Tarvik:
        ShowPicture(Tarvik_Image);
        break;
    case TSplashPicture::Veloran:
        ShowPicture(Veloran_Image);
        break;
    case TSplashPicture::NESK:
        ShowPicture(NESK_Image);
        break;
    case TSplashPicture::Standard:
        ShowPicture(Image1);
        break;
    }

    Timer1.setInterval(TSplashGate::TickInterval);
    connect(&Timer1, &QTimer::timeout, this, &TSplashScreen::Timer1Timer);
    Timer1.start();
}

void TSplashScreen::SetMainReady()
{
    if (const int interval = FGate.MarkMainReady())
        Timer1.start(interval);
}

void TSplashScreen::Timer1Timer()
{
    if (FGate.Tick() == TSplashGate::TAction::StartFade) {
        Timer1.stop();
        StartFade();
    }
}

void TSplashScreen::StartFade()
{
    auto done = [this] {
        hide();
        emit Finished();
    };
    // Only some window systems blend a whole window; elsewhere the splash stays as it is for
    // the length of the fade.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QTimer::singleShot(TSplashGate::FadeDuration, this, done);
        return;
    }
    FFade = new QPropertyAnimation(this, "windowOpacity", this);
    FFade->setDuration(TSplashGate::FadeDuration);
    FFade->setStartValue(1.0);
    FFade->setEndValue(0.0);
    connect(FFade, &QPropertyAnimation::finished, this, done);
    FFade->start();
}

void TSplashScreen::closeEvent(QCloseEvent *event)
{
    // The user cannot close it early; the program ending can.
    if (FGate.CanClose() || !event->spontaneous())
        event->accept();
    else
        event->ignore();
}
