/*
 * Shows the DX3 family's two analogue outputs below the shared pulse settings and passes every
 * change to FEditor, which holds the working copy and does the parsing, range checks and writing.
 * Each output has a source combo, the values at 5 V and at 0 V, and a unit label beside each
 * value; the widget arrays are indexed by output, 0 or 1. While ShowAnalogue fills the widgets,
 * FShowing and a signal blocker keep the handlers from feeding the shown text back. Apply checks
 * the range first, then writes through the set-up window's link and shows what the editor then
 * holds.
 */
#include "modules/outputs/ui/DX3OutputConfigDialog.h"

#include "modules/outputs/ui/OutputConfigDialog.h"
#include "modules/outputs/ui/OutputWindows.h"

#include "core/model/GlobalVariables.h"
#include "platform/Notifier.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/DAXOSetupBase.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
// The one open dialog. Being a QPointer, it reads null once the dialog has deleted itself on
// closing, so the next Open builds a new one.
QPointer<TDX3OPConfig> g_currentDX3Config;

// The combo's entries in this order: an entry's index is the source number that SourceChanged
// hands to the editor and that UnitText switches on.
const char *const kSourceTexts[DX3Outputs::SourceCount] = {
    "IDS_VELOCITY", "IDS_HEADING", "IDS_HEIGHT", "IDS_VERTVEL", "IDS_LONGACC", "IDS_LATACC"};

const TUnitsOfMeasurement &DX3Units()
{
    static const TUnitsOfMeasurement defaultUnits;
    // Without global variables this falls back to a default set of units, kept static so the
    // reference returned stays valid.
    return GlobalVariables ? GlobalVariables->UnitsOfMeasurement : defaultUnits;
}

// The unit shown beside both values of a source.
QString UnitText(int source)
{
    switch (source) {
    case DX3Outputs::SourceVelocity:
        return DX3Units().SpeedUnitName(Language() - 1);
    case DX3Outputs::SourceHeading:
        return OutputConfigText("IDS_DEGREES");
    case DX3Outputs::SourceHeight:
        return DX3Units().DistanceUnitName(Language() - 1);
    case DX3Outputs::SourceVerticalVelocity:
        return QStringLiteral("m/s");
    // The two accelerations, and any source number past the named ones, are labelled in G.
    default:
        return QStringLiteral("G");
    }
}

QLineEdit *NamedEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}
} // namespace

// Reuses the open dialog if there is one; showing and raising bring it forward either way.
TDX3OPConfig *TDX3OPConfig::Open(TDAXOSetupBase &setupWindow)
{
    if (!g_currentDX3Config)
        g_currentDX3Config = new TDX3OPConfig(setupWindow);
    g_currentDX3Config->show();
    g_currentDX3Config->raise();
    return g_currentDX3Config;
}

TDX3OPConfig *TDX3OPConfig::Current()
{
    return g_currentDX3Config.data();
}

TDX3OPConfig::TDX3OPConfig(TDAXOSetupBase &setupWindow)
    : TOutputConfigDialog(setupWindow, TOutputFamily::DX3, "DX3OPConfig", "OPConfig_Menu",
                          "IDS_DX3OPCONFIG_CAPTION"),
      FEditor(setupWindow.Setup().Info, DX3Units())
{
    auto label = [](QWidget *parent, const char *id) {
        return new QLabel(OutputConfigText(id), parent);
    };
    // The platform's decimal separator, escaped so that a '.' in the pattern matches only itself.
    const QString separator = QRegularExpression::escape(QString(QLatin1Char(DecimalSeparator())));
    // A value may be negative: a minus only at the start.
    const QRegularExpression value(QStringLiteral("-?[0-9]*(%1[0-9]*)?").arg(separator));

    for (int n = 0; n < DX3Outputs::OutputCount; ++n) {
        const QString output = QString::number(n + 1);
        auto *group =
            new QGroupBox(OutputConfigText(n == 0 ? "IDS_ANALOGUE1" : "IDS_ANALOGUE2"), this);
        group->setObjectName(QStringLiteral("Analogue%1_GroupBox").arg(output));
        auto *g = new QGridLayout(group);
        // The entries go in before currentIndexChanged is connected below, so filling the combo
        // does not reach SourceChanged.
        QComboBox *combo = Source_ComboBox[size_t(n)] = new QComboBox(group);
        combo->setObjectName(QStringLiteral("An%1_ComboBox").arg(output));
        for (const char *source : kSourceTexts)
            combo->addItem(OutputConfigText(source));
        At5V_Edit[size_t(n)] = NamedEdit(group, QStringLiteral("An%15volt_Edit").arg(output));
        At0V_Edit[size_t(n)] = NamedEdit(group, QStringLiteral("An%10volt_Edit").arg(output));
        At5V_Label[size_t(n)] = new QLabel(group);
        At5V_Label[size_t(n)]->setObjectName(QStringLiteral("AN%1_5Volts_Label").arg(output));
        At0V_Label[size_t(n)] = new QLabel(group);
        At0V_Label[size_t(n)]->setObjectName(QStringLiteral("An%1_0Volts_Label").arg(output));
        g->addWidget(label(group, "IDS_SOURCE"), 0, 0);
        g->addWidget(combo, 0, 1, 1, 2);
        g->addWidget(label(group, "IDS_5VOLTS"), 1, 0);
        g->addWidget(At5V_Edit[size_t(n)], 1, 1);
        g->addWidget(At5V_Label[size_t(n)], 1, 2);
        g->addWidget(label(group, "IDS_0VOLTS"), 2, 0);
        g->addWidget(At0V_Edit[size_t(n)], 2, 1);
        g->addWidget(At0V_Label[size_t(n)], 2, 2);
        Layout()->addWidget(group);
        for (QLineEdit *edit : {At5V_Edit[size_t(n)], At0V_Edit[size_t(n)]})
            edit->setValidator(new QRegularExpressionValidator(value, edit));
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, n](int source) { SourceChanged(n, source); });
        connect(At5V_Edit[size_t(n)], &QLineEdit::textChanged, this,
                [this, n](const QString &text) { ValueChanged(n, true, text); });
        connect(At0V_Edit[size_t(n)], &QLineEdit::textChanged, this,
                [this, n](const QString &text) { ValueChanged(n, false, text); });
    }

    UpdateFromSetup();
    // UpdateFromSetup set Apply from CanApply; it is turned off again here, so a dialog that has
    // just opened has nothing to apply.
    Apply_Item->setEnabled(false);
}

TDX3OPConfig::~TDX3OPConfig() = default;

void TDX3OPConfig::UpdateFromSetup()
{
    FEditor.UpdateFromSetup();
    ShowAnalogue();
    // Filling the pulse edits runs their handlers as typing would: the pulse output is
    // encoded again from the whole pulses per metre shown.
    ShowPulse();
    // What a configuration file brought in is not in the logger yet.
    Apply_Item->setEnabled(FEditor.CanApply());
}

void TDX3OPConfig::ShowAnalogue()
{
    FShowing = true;
    for (int n = 0; n < DX3Outputs::OutputCount; ++n) {
        const DX3Outputs::TAnalogueOutput &output = FEditor.Analogue(n);
        {
            // Blocked so that showing the source does not run SourceChanged, which would store it
            // again and set Apply; the labels are set by hand just below instead.
            const QSignalBlocker quiet(Source_ComboBox[size_t(n)]);
            Source_ComboBox[size_t(n)]->setCurrentIndex(output.Source);
        }
        At5V_Label[size_t(n)]->setText(UnitText(output.Source));
        At0V_Label[size_t(n)]->setText(UnitText(output.Source));
        // setText fires textChanged, which ValueChanged ignores while FShowing is set.
        At5V_Edit[size_t(n)]->setText(FEditor.At5VText(n));
        At0V_Edit[size_t(n)]->setText(FEditor.At0VText(n));
        // The text shown now is the editor's own, so red marks left from refused typing are
        // cleared.
        MarkRefused(At5V_Edit[size_t(n)], false);
        MarkRefused(At0V_Edit[size_t(n)], false);
    }
    FShowing = false;
}

void TDX3OPConfig::SourceChanged(int n, int source)
{
    // Only the source and its unit labels change; the values already typed stay as they are.
    FEditor.SetSource(n, source);
    At5V_Label[size_t(n)]->setText(UnitText(source));
    At0V_Label[size_t(n)]->setText(UnitText(source));
    Apply_Item->setEnabled(FEditor.CanApply());
}

void TDX3OPConfig::ValueChanged(int n, bool at5V, const QString &text)
{
    // The values shown are the working copy's own, rounded: nothing to take back from them.
    if (FShowing)
        return;
    const bool accepted = at5V ? FEditor.SetAt5V(n, text) : FEditor.SetAt0V(n, text);
    MarkRefused(at5V ? At5V_Edit[size_t(n)] : At0V_Edit[size_t(n)], !accepted);
    // A refused text turns Apply off even when the editor's last accepted values could still be
    // applied.
    Apply_Item->setEnabled(accepted && FEditor.CanApply());
}

bool TDX3OPConfig::WriteSettings()
{
    if (!FSetupWindow)
        return false;
    // The index of the first output whose values the editor rejects, or a negative number when
    // there is none; in that case nothing is written. For example, 5 V = 10 and 0 V = 20 on output
    // 2 gives the Analogue 2 message followed by the range rule.
    const int outOfRange = FEditor.FirstOutOfRange();
    if (outOfRange >= 0) {
        Notifier().ShowInfo(OutputConfigText(outOfRange == 0 ? "IDS_AN1_ERROR" : "IDS_AN2_ERROR") +
                            OutputMessageBreak() + OutputConfigText("IDS_AN_RANGE_ERROR"));
        return false;
    }
    const bool written = FEditor.Write(FSetupWindow->Setup().Link());
    // What the logger holds now (the outputs that verified).
    ShowAnalogue();
    if (!written) {
        Notifier().ShowError(OutputConfigText("IDS_OPCONFIGFAIL"));
        return false;
    }
    // Turned off only after success, so a failed write leaves Apply as it was for another try.
    Apply_Item->setEnabled(false);
    return true;
}
