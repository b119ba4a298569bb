/*
 * Two parts. The IntADGrid functions map grid rows to channel indices for IntADMasks: grid row 1
 * is channel 0, since row 0 of such a grid holds the titles. The calibration results dialog judges
 * each channel's 5 V and 12 V readings, shows PASS or FAIL and the four limits, and shows a table
 * of truncated readings with failing cells in red.
 */
#include "setup/ui/IntADGrid.h"

#include "setup/ui/SetupWindowTexts.h"

#include "platform/Translations.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

namespace
{
const TTranslationEntry kIntADTexts[] = {
    {"IDS_CALPASS", "PASS", "RÉUSSI", "BESTANDEN", "SUPERATO"},
    {"IDS_CALFAIL", "FAIL", "ÉCHEC", "FEHLGESCHLAGEN", "FALLITO"},
    {"IDS_5VMAX", "5 Volts Max = ", "5 Volts Max = ", "5 Volt Max = ", "5 Volt Max = "},
    {"IDS_5VMIN", "5 Volts Min = ", "5 Volts Min = ", "5 Volt Min = ", "5 Volt Min = "},
    {"IDS_12VMAX", "12 Volts Max = ", "12 Volts Max = ", "12 Volt Max = ", "12 Volt Max = "},
    {"IDS_12VMIN", "12 Volts Min = ", "12 Volts Min = ", "12 Volt Min = ", "12 Volt Min = "},
    {"IDS_CALCLOSE", "Close", "Fermer", "Schließen", "Chiudi"},
};
const TTranslationRegistrar kIntADRegistrar(SetupWindowTextTable, kIntADTexts);
} // namespace

namespace IntADGrid
{
// Row minus one gives the mask index: row 1 is channel 0, row 4 is channel 3.
bool Ticked(const TDAXO_Info &info, int row, bool serial)
{
    return IntADMasks::Ticked(info, row - 1, serial);
}

bool Editable(const TDAXO_Info &info, int row, bool serial)
{
    return IntADMasks::Editable(info, row - 1, serial);
}

TResult SetChannel(TDAXO_Info &info, int row, bool serial, bool ticked)
{
    return IntADMasks::Set(info, row - 1, serial, ticked);
}

void CountLogged(TDAXO_Info &info)
{
    IntADMasks::CountLogged(info);
}
} // namespace IntADGrid

TIntADCalResults::TIntADCalResults(const TIntADReadings &r5, const TIntADReadings &r12,
                                   QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("IntADCalResults"));
    setWindowTitle(SetupWindowText("IDS_CALIBRATION"));
    auto *layout = new QVBoxLayout(this);
    // The second argument picks the 12 V judgement for the 12 V readings.
    const auto pass5 = IntADPasses(r5, false);
    const auto pass12 = IntADPasses(r12, true);
    // The loop can only clear FPassed: one channel failing at either voltage makes the whole
    // result FAIL.
    for (size_t i = 0; i < pass5.size(); ++i)
        FPassed = FPassed && pass5[i] && pass12[i];
    Result_Label = new QLabel(SetupWindowText(FPassed ? "IDS_CALPASS" : "IDS_CALFAIL"), this);
    Result_Label->setObjectName(QStringLiteral("Label5"));
    if (!FPassed)
        Result_Label->setStyleSheet(QStringLiteral("color: #ff0000;"));
    layout->addWidget(Result_Label);
    // Each limit label pairs an object name, a text id and a limit. The limit shows truncated by
    // the integer cast, so a limit of 4.9 would read "4".
    const struct {
        const char *Name;
        const char *Id;
        double Limit;
    } limits[] = {{"FiveMax_Label", "IDS_5VMAX", IntAD::Max5V},
                  {"FiveMin_Label", "IDS_5VMIN", IntAD::Min5V},
                  {"TwelveMax_Label", "IDS_12VMAX", IntAD::Max12V},
                  {"TwelveMin_Label", "IDS_12VMIN", IntAD::Min12V}};
    for (const auto &limit : limits) {
        auto *label =
            new QLabel(SetupWindowText(limit.Id) + QString::number(qint64(limit.Limit)), this);
        label->setObjectName(QLatin1String(limit.Name));
        layout->addWidget(label);
    }
    // Row 0 holds the column titles and column 0 the channel numbers, so channel ch lands in row
    // ch + 1.
    Grid = new QTableWidget(5, 3, this);
    Grid->setObjectName(QStringLiteral("Results_Grid"));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("5 V")));
    Grid->setItem(0, 2, new QTableWidgetItem(QStringLiteral("12 V")));
    for (int ch = 0; ch < IntAD::Channels; ++ch) {
        Grid->setItem(ch + 1, 0, new QTableWidgetItem(QString::number(ch + 1)));
        for (int column = 1; column <= 2; ++column) {
            // Column 1 takes the 5 V reading and column 2 the 12 V one. A reading of 4987.6 shows
            // as "4987", and -0.4 shows as "0".
            const double reading = column == 1 ? r5[size_t(ch)] : r12[size_t(ch)];
            const bool pass = column == 1 ? pass5[size_t(ch)] : pass12[size_t(ch)];
            // A reading that is no number, or beyond any integer, is not cast to one; + 0.0
            // keeps a reading just below zero from showing as "-0".
            auto *item = new QTableWidgetItem(
                std::isfinite(reading) ? QString::number(std::trunc(reading) + 0.0, 'f', 0)
                                       : QStringLiteral("----"));
            if (!pass)
                item->setBackground(Qt::red);
            Grid->setItem(ch + 1, column, item);
        }
    }
    layout->addWidget(Grid);
    auto *close = new QPushButton(SetupWindowText("IDS_CALCLOSE"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    // Close accepts the dialog; nothing else ends it from inside.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close);
}
