/*
 * Builds the speed-sensor set-up window and decides when it warns about old firmware. BuildForm
 * creates the toolbar items, pages and information labels under the object names the base class
 * looks them up by, so it must run before FormCreate. The constructor then hides the items this
 * window does not use and opens on the information page. On each program-made show, showEvent
 * tests the logger's version text with SpeedSensorFirmwareOld, which uses LastVersionWord to split
 * that text.
 */
#include "setup/ui/SpeedSensorSetup.h"

#include "setup/ui/GPSFrame.h"
#include "setup/ui/SetupWindowTexts.h"

#include "core/model/LoggerType.h"
#include "setup/LoggerSetup.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

namespace
{
const TTranslationEntry kSpeedSensorTexts[] = {
    {"IDS_HUNDREDHERTZ", "100 Hz", "100 Hz", "100 Hz", "100 Hz"},
};
const TTranslationRegistrar kSpeedSensorRegistrar(SetupWindowTextTable, kSpeedSensorTexts);

struct TVersionWord {
    std::optional<double> Number;
    ushort Letter = 0;
};

// Takes the word after the last blank of the trimmed text. Its last character is the letter and
// the rest is the number, lowercased first so "2.0E" and "2.0e" compare alike. For example,
// "Firmware 2.0e" gives 2.0 and 'e'. The trim makes sure the last word is never empty, so back()
// always has a character. With no blank at all, the number is 0.
TVersionWord LastVersionWord(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.lastIndexOf(QLatin1Char(' '));
    TVersionWord word;
    if (blank < 0) {
        word.Number = 0.0;
        return word;
    }
    const QString last = trimmed.mid(blank + 1).toLower();
    word.Letter = last.back().unicode();
    bool ok = false;
    const double number = last.chopped(1).toDouble(&ok);
    if (ok)
        word.Number = number;
    return word;
}
} // namespace

// Only the 100 Hz sensor (family 6) is tested. A number that does not read leaves Number empty and
// counts as not old.
bool SpeedSensorFirmwareOld(const QString &versionText, uint8_t family)
{
    if (family != 6)
        return false;
    const TVersionWord word = LastVersionWord(versionText);
    if (!word.Number)
        return false;
    constexpr double minimum = 2.0;
    constexpr ushort letter = 'e';
    // The number decides first and the letter only breaks a tie. For example, 1.9 "z" is old, 2.0
    // "d" is old, 2.0 "e" is not, and 2.1 "a" is not.
    return minimum > *word.Number || (minimum == *word.Number && word.Letter < letter);
}

TSpeedSensorSetup_Form::TSpeedSensorSetup_Form(TLoggerSetup &setup, TDAXOType &type,
                                               QWidget *parent)
    : TDAXOSetupBase(setup, type, parent)
{
    BuildForm();
    FormCreate();
    // The items exist so that the base's name lookups succeed, but this window has no channel,
    // logging or CAN pages to offer. findChild is dereferenced without a check because BuildForm
    // has just created each name.
    for (const char *hidden : {"channels_Item", "Logging_Item", "CAN_Item"})
        findChild<QAction *>(QLatin1String(hidden))->setVisible(false);
    // The 100 Hz caption is shown only for family 6.
    findChild<QLabel *>(QStringLiteral("HundredHertz_Image"))->setVisible(type.LoggerFamily == 6);
    ShowPage(findChild<QAction *>(QStringLiteral("Info_Item")));
}

TSpeedSensorSetup_Form::~TSpeedSensorSetup_Form() = default;

void TSpeedSensorSetup_Form::BuildForm()
{
    // The controls carry the names the base looks its pages, items and labels up by.
    setObjectName(QStringLiteral("SpeedSensorSetup_Form"));
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("TBToolbar1"));
    bar->setMovable(false);
    addToolBar(bar);
    // All six items are created, including the three that the constructor hides again.
    // "OPConfig_Item" has no page of its own in the stack below.
    for (const char *name :
         {"channels_Item", "Logging_Item", "CAN_Item", "GPS_Item", "OPConfig_Item", "Info_Item"}) {
        QAction *item = bar->addAction(QString());
        item->setObjectName(QLatin1String(name));
    }
    bar->addSeparator();
    bar->addAction(QString())->setObjectName(QStringLiteral("Close_Btn"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *image = new QLabel(SetupWindowText("IDS_HUNDREDHERTZ"), central);
    image->setObjectName(QStringLiteral("HundredHertz_Image"));
    layout->addWidget(image);
    auto *pages = new QStackedWidget(central);
    pages->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(pages);
    setCentralWidget(central);
    // The pages are created in this order, and no output-configuration page is among them.
    for (const char *name :
         {"Channels_Panel", "Logging_Panel", "CAN_Panel", "GPS_Panel", "Info_Panel"}) {
        auto *panel = new QWidget(pages);
        panel->setObjectName(QLatin1String(name));
        new QVBoxLayout(panel);
        pages->addWidget(panel);
    }

    auto *gpsPanel = pages->findChild<QWidget *>(QStringLiteral("GPS_Panel"));
    // The frame works on the base's set-up engine and logger type, the same ones that are given to
    // the constructor.
    FGPS = new TGPS_Frame(FSetup, FType, this);
    gpsPanel->layout()->addWidget(FGPS);
    qobject_cast<QVBoxLayout *>(gpsPanel->layout())->addStretch(1);
    // The Kalman menu of the GPS frame is hidden on this window.
    TGPS_Frame::SetMenuVisible(FGPS->KalmanMenu(), false);

    auto *info = pages->findChild<QWidget *>(QStringLiteral("Info_Panel"));
    // Adds a titled group box to the information page with one empty, named label per entry. Their
    // text is not set here.
    auto group = [info](const char *name, const char *textId,
                        std::initializer_list<const char *> labels) {
        auto *box = new QGroupBox(SetupWindowText(textId), info);
        box->setObjectName(QLatin1String(name));
        auto *boxLayout = new QVBoxLayout(box);
        for (const char *label : labels) {
            auto *l = new QLabel(box);
            l->setObjectName(QLatin1String(label));
            boxLayout->addWidget(l);
        }
        info->layout()->addWidget(box);
        return box;
    };
    group("GroupBox1", "IDS_DAXOINFO",
          {"DAXOVersion_Label", "DAXOSerial_Label", "DAXORevision_Label", "DAXOHardware_Label",
           "DAXOPowerSupply_Label"});
    group("GroupBox2", "IDS_GPSINFO",
          {"GPSRevision_Label", "IntBatt_Label", "PerformColdStart_Label"});
    // The cold-start label is drawn in red.
    findChild<QLabel *>(QStringLiteral("PerformColdStart_Label"))
        ->setStyleSheet(QStringLiteral("color: #ff0000;"));
    qobject_cast<QVBoxLayout *>(info->layout())->addStretch(1);
    // The frame reads the label's text each time it calls this, so it sees whatever the label
    // holds at that moment rather than the text at build time.
    FGPS->GPSRevisionText = [this] {
        return findChild<QLabel *>(QStringLiteral("GPSRevision_Label"))->text();
    };
}

void TSpeedSensorSetup_Form::showEvent(QShowEvent *event)
{
    TDAXOSetupBase::showEvent(event);
    // Checked at every show of the program's, a refused close included: the warning never
    // blocks the window. A restore from minimised is no new showing and does not repeat it.
    if (!event->spontaneous() && SpeedSensorFirmwareOld(FType.FirmwareVersion, FType.LoggerFamily))
        Notifier().ShowInfo(SetupWindowText("IDS_OLDFW") + QStringLiteral(" DAXO II SS - ") +
                            FType.SerialNumber + QLatin1Char(' ') + SetupWindowText("IDS_OLDFW2") +
                            QStringLiteral("\r\n") + SetupWindowText("IDS_CHECKWEBSITE"));
}
