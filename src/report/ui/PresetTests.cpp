/*
 * Keeps the five preset test slots: a fixed table gives each slot its action name, default icon
 * and built-in test file, and the tests' stored settings can replace the file, caption and icon.
 * Load fills the in-memory presets from each slot's section, while Bind, SetIcon and
 * ReturnToDefault change both the memory copy and the section. Picture draws the five preset
 * pictures in code, and TRepGenSelectIcon offers them as buttons whose dialog result is the picked
 * picture's index.
 */
#include "report/ui/PresetTests.h"

#include "core/settings/RegistryRoutines.h"
#include "platform/SettingsStore.h"
#include "report/ReportTexts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace
{
// Item serves both as the action's object name and as the text id that DefaultCaption looks up.
struct TDefault {
    const char *Item;
    int Icon;
    const char *BuiltIn;
};
// Rows follow preset numbers 1 to 5; preset n uses row n-1.
constexpr TDefault kDefaults[TPresetTests::Count] = {
    {"Brake_Test", 31, "Brake Test.hcf"},
    {"BrakeTrigger_Test", 28, "Brake Trigger Test.hcf"},
    {"Circuit_Test", 30, "Circuit Test.hcf"},
    {"Accel_Test", 27, "Accel Test.hcf"},
    {"ZeroZero_Test", 29, "Zero To Zero Test.hcf"},
};

QString Section(int n)
{
    // For example, Section(2) gives "\Report Generator\Default Tests\2".
    return QStringLiteral("\\Report Generator\\Default Tests\\%1").arg(n);
}

const TDefault &DefaultOf(int n)
{
    // Out-of-range numbers take the nearest end: 0 reads preset 1 and 9 reads preset 5, so the
    // table is never indexed outside its five rows.
    return kDefaults[std::clamp(n, 1, TPresetTests::Count) - 1];
}
} // namespace

QString TestFileCaption(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    constexpr qsizetype extension = 4;
    // The four characters include the dot: "C:/t/Brake Test.hcf" gives "Brake Test", while
    // "run.data" (whose character at size-4 is 'd') and ".hcf" (not longer than four) stay whole.
    if (name.size() > extension && name.at(name.size() - extension) == QLatin1Char('.'))
        return name.chopped(extension);
    return name;
}

const char *TPresetTests::ItemName(int n)
{
    return DefaultOf(n).Item;
}

QString TPresetTests::DefaultCaption(int n)
{
    return ReportText(DefaultOf(n).Item);
}

int TPresetTests::DefaultIcon(int n)
{
    return DefaultOf(n).Icon;
}

QString TPresetTests::BuiltInFile(int n)
{
    return QString::fromLatin1(DefaultOf(n).BuiltIn);
}

void TPresetTests::Load(bool forgetMissing)
{
    for (int n = 1; n <= Count; ++n) {
        TPresetTest &p = Preset(n);
        const QString section = Section(n);
        // Each preset is cleared first, so nothing from an earlier Load or Bind carries over.
        p = TPresetTest{};
        p.FileName = SettingsStore::Read(section, u"Filename").Text;
        // Only when asked: the whole section is deleted, caption and icon included, and the preset
        // falls back to its built-in test.
        if (forgetMissing && !p.FileName.isEmpty() && !QFileInfo::exists(p.FileName)) {
            SettingsStore::DeleteSection(section);
            p.FileName.clear();
        }
        // The defaults go in as the starting values of the reads below.
        p.Caption = DefaultCaption(n);
        TRegistryRoutines::ReadWriteString(section, u"Caption", false, RegRead, p.Caption);
        p.Icon =
            TRegistryRoutines::ReadWriteInteger(section, u"Icon", false, RegRead, DefaultIcon(n));
    }
}

void TPresetTests::SetIcon(int n, int icon)
{
    // The icon is not range-checked here; Picture turns anything outside 27..31 into an empty
    // icon.
    Preset(n).Icon = icon;
    TRegistryRoutines::ReadWriteInteger(Section(n), u"Icon", true, RegWrite, icon);
}

void TPresetTests::Bind(int n, const QString &fileName)
{
    TPresetTest &p = Preset(n);
    p.FileName = fileName;
    // A bound file replaces any custom caption; the icon is left as it was.
    p.Caption = TestFileCaption(fileName);
    SettingsStore::Write(Section(n), u"Filename", TSettingValue::FromText(p.FileName));
    SettingsStore::Write(Section(n), u"Caption", TSettingValue::FromText(p.Caption));
}

void TPresetTests::ReturnToDefault(int n)
{
    SettingsStore::DeleteSection(Section(n));
    // Fields follow TPresetTest's order; an empty FileName selects the built-in test again.
    Preset(n) = {DefaultCaption(n), DefaultIcon(n), QString()};
}

QIcon TPresetTests::Picture(int icon)
{
    // An Icon of 0 (a freshly cleared preset) or -1 draws nothing.
    if (icon < 27 || icon > 31)
        return {};
    QPixmap pixmap(24, 24);
    // A transparent fill keeps the undrawn parts showing the button behind them.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 60, 120), 2));
    // The pen set above draws the axes and outlines; each case switches pens for its own trace.
    switch (icon) {
    case 27: { // acceleration: a rising speed trace
        p.drawLine(3, 21, 21, 21);
        p.drawLine(3, 21, 3, 3);
        p.setPen(QPen(QColor(20, 140, 40), 2));
        QPainterPath path(QPointF(4, 20));
        path.cubicTo(10, 19, 14, 10, 21, 4);
        p.drawPath(path);
        break;
    }
    case 28: // trigger: a pedal and a spark
        p.drawRect(4, 14, 10, 6);
        p.setPen(QPen(QColor(220, 120, 0), 2));
        p.drawLine(16, 4, 20, 10);
        p.drawLine(20, 10, 16, 12);
        p.drawLine(16, 12, 21, 19);
        break;
    case 29: // zero to zero: up and down again
        p.drawLine(3, 21, 21, 21);
        p.setPen(QPen(QColor(120, 40, 160), 2));
        p.drawLine(3, 21, 12, 4);
        p.drawLine(12, 4, 21, 21);
        break;
    case 30: // circuit: a closed track with its line
        p.drawEllipse(3, 6, 18, 12);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(12, 3, 12, 9);
        break;
    case 31: // brake: a disc and its calliper
        p.setBrush(QColor(200, 200, 210));
        p.drawEllipse(3, 3, 18, 18);
        p.setBrush(QColor(200, 30, 30));
        p.drawRect(15, 5, 6, 8);
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}

TRepGenSelectIcon::TRepGenSelectIcon(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RepGenSelectIcon"));
    setWindowTitle(ReportText("RepGenSelectIcon"));
    // The title bar has no close button, so the dialog ends through a picture button or Escape;
    // Escape's result of 0 falls outside 27..31, which callers reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(260, 90);
    auto *layout = new QHBoxLayout(this);
    // The button order matches the default icons of presets 1 to 5.
    for (int tag : {31, 28, 30, 27, 29}) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("Icon%1").arg(tag));
        button->setIcon(TPresetTests::Picture(tag));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(40, 40);
        layout->addWidget(button);
        // Because done(tag) ends the dialog, exec returns the picture index, which can never be
        // mistaken for the Accepted (1) or Rejected (0) results.
        connect(button, &QToolButton::clicked, this, [this, tag] { done(tag); });
    }
}
