/*
 * Edits the DX3 family's eight log conditions in place in the set-up model, through a table whose
 * row 0 holds the titles and whose rows 1..8 map to FSettings[0..7]. The channel and comparison
 * combos write the model as soon as one is chosen, and unticking Used clears that row's setting.
 * Typed values are only converted and stored when the window closes, by StoreRows. A refused close
 * leaves the window open with the rows before the bad one already stored; an accepted close shows
 * the hidden owner again and the window deletes itself. The LogConditions functions hold the unit
 * conversions and the list orders the window relies on.
 */
#include "setup/ui/DX3LogOptions.h"

#include "setup/ui/SetupWindowTexts.h"

#include "core/model/UnitsOfMeasurement.h"

#include "platform/Notifier.h"
#include "platform/Translations.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace
{
const TTranslationEntry kLogOptionsTexts[] = {
    {"IDS_LOGOPTIONS_TITLE", "DAXO III Log Options", "Options d'enregistrement DAXO III",
     "DAXO III Aufzeichnungsoptionen", "Opzioni di registrazione DAXO III"},
    {"IDS_USED", "Used", "Utilisé", "Aktiv", "Usato"},
    {"IDS_CONDITION", "Condition", "Condition", "Bedingung", "Condizione"},
    {"IDS_VALUE", "Value", "Valeur", "Wert", "Valore"},
    {"IDS_UTCTIME", "UTC Time", "Heure UTC", "UTC-Zeit", "Ora UTC"},
    {"IDS_GPSSATELLLITES", "GPS Satelllites", "Satellites GPS", "GPS-Satelliten", "Satelliti GPS"},
    {"IDS_NOTVALIDNUMBER", "Value for option", "La valeur de l'option", "Der Wert der Option",
     "Il valore dell'opzione"},
    {"IDS_NOTVALIDNUMBER1", "is not a valid number", "n'est pas un nombre valide",
     "ist keine gültige Zahl", "non è un numero valido"},
    {"IDS_CHANNELNOTLOGGED", "Channel %1 (not logged)", "Canal %1 (non enregistré)",
     "Kanal %1 (nicht aufgezeichnet)", "Canale %1 (non registrato)"},
};
const TTranslationRegistrar kLogOptionsRegistrar(SetupWindowTextTable, kLogOptionsTexts);

// Lets Current find the open window; QPointer turns null by itself when the window, deleted on
// close, is destroyed.
QPointer<TDX3LogOptions> g_options;

// One knot is 1.852 km/h, so 18.52 km/h gives 10 knots.
double Knots(double kmh)
{
    return kmh / 1.852;
}
} // namespace

namespace LogConditions
{

void ApplyChoice(TDAXO3LogOptions &options, int choice, double movingThresholdKnots)
{
    // Advanced keeps whatever the window holds; the other two choices start from eight default
    // settings, and Continuously stops there.
    if (choice == 2)
        return;
    for (TDAXO3LogSettings &setting : options.FSettings)
        setting = TDAXO3LogSettings{};
    if (choice == 0) {
        // Only When Moving keeps a single condition in row 1: speed at or above the threshold,
        // kept in knots like every stored speed.
        TDAXO3LogSettings &moving = options.FSettings[0];
        moving.SetChannel(SpeedChannel);
        moving.SetCondition(2); // ">="
        moving.SetValue(float(movingThresholdKnots));
    }
}

QStringList Channels(const QStringList &internalADNames, const QStringList &moduleChannels,
                     const TUnitsOfMeasurement &units)
{
    const int language = Language() - 1;
    // The index of each entry is the stored channel number, so the order must not change: the
    // twelve GPS entries take 0..11, speed is 4 (SpeedChannel) and height is 6 (HeightChannel).
    QStringList list{
        SetupWindowText("IDS_SATS"),
        SetupWindowText("IDS_UTCTIME"),
        SetupWindowText("IDS_LAT"),
        SetupWindowText("IDS_LONG"),
        SetupWindowText("IDS_VELOCITY") + QStringLiteral(" (") + units.SpeedUnitName(language) +
            QLatin1Char(')'),
        SetupWindowText("IDS_HEADING"),
        SetupWindowText("IDS_HEIGHT") + QStringLiteral(" (") + units.DistanceUnitName(language) +
            QLatin1Char(')'),
        SetupWindowText("IDS_ZVEL"),
        SetupWindowText("IDS_GPSLONGACC"),
        SetupWindowText("IDS_GPSLATACC"),
        SetupWindowText("IDS_GLONASSSATS"),
        SetupWindowText("IDS_GPSSATELLLITES"),
    };
    // There are always four A/D entries (12..15), because value gives an empty name for any
    // missing one; this keeps the trigger time at 16 and the module channels from 17.
    for (int i = 0; i < 4; ++i)
        list << internalADNames.value(i);
    list << SetupWindowText("IDS_TRIGTIME");
    list << moduleChannels;
    return list;
}

QStringList Comparisons()
{
    // The entry at index i is stored as condition i + 1, the mapping that both the combo's handler
    // and FillRow use.
    return {QStringLiteral("="), QStringLiteral(">="), QStringLiteral("<"), QStringLiteral("<>")};
}

QString ValueText(const TDAXO3LogSettings &setting, const TUnitsOfMeasurement &units)
{
    // Speeds are kept in knots, so 10 knots becomes 18.52 km/h and then the user's speed unit.
    // Heights are kept in metres and divided by 0.3048 only for feet, so 100 m shows as 328.084.
    // Other channels show as stored.
    double value = setting.FValue;
    if (setting.FChannel == SpeedChannel)
        value = units.KmhToSpeed(value * 1.852);
    else if (setting.FChannel == HeightChannel && units.DistanceUnit == DistanceFeet)
        value = value / 0.3048;
    return QString::number(value, 'f', 3);
}

std::optional<float> StoredValue(uint8_t channel, const QString &text,
                                 const TUnitsOfMeasurement &units)
{
    // Text that is empty or not a number after trimming gives nothing, so a used row with a blank
    // value refuses the close.
    bool ok = false;
    const double typed = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // This reverses ValueText: a typed speed goes from the user's unit to km/h and then to knots,
    // and a typed height goes to metres.
    if (channel == SpeedChannel)
        return float(Knots(units.SpeedToKmh(typed)));
    if (channel == HeightChannel)
        return float(units.DistanceToMetres(typed));
    return float(typed);
}

int StoreRows(const std::array<TRow, 8> &rows, TDAXO3LogOptions &options,
              const TUnitsOfMeasurement &units)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const TRow &row = rows[i];
        TDAXO3LogSettings &setting = options.FSettings[i];
        // An unused row has only its value zeroed; its channel and condition stay as they are.
        if (!row.Used) {
            setting.SetValue(0);
            continue;
        }
        // The shown text is rounded: read back, it would be another single (a small
        // threshold would become 0). A value still showing as its stored single is that
        // single; the same text under another channel reads in that channel's units.
        const std::optional<float> value = row.Value == ValueText(setting, units)
                                               ? std::optional<float>(setting.FValue)
                                               : StoredValue(setting.FChannel, row.Value, units);
        // Rows are stored in order, so the ones before a bad row are already in the model when the
        // close is refused; the number returned counts from 1 for the message.
        if (!value)
            return int(i) + 1;
        // Only "=" is set here; the other comparisons reach the model through the combo's handler
        // when they are chosen.
        if (row.Comparison == QStringLiteral("="))
            setting.SetCondition(1);
        setting.SetValue(*value);
    }
    return 0;
}

} // namespace LogConditions

TDX3LogOptions::TDX3LogOptions(TDAXO3LogOptions &options, const QStringList &internalADNames,
                               const QStringList &moduleChannels, const TUnitsOfMeasurement &units,
                               QWidget *owner)
    : TClosingDialog(nullptr), FOptions(options), FUnits(units), FOwner(owner),
      FChannels(LogConditions::Channels(internalADNames, moduleChannels, units))
{
    setObjectName(QStringLiteral("DX3LogOptions"));
    // The window has no Qt parent and is freed once a close is accepted; the owner is only hidden
    // and shown, never made its parent.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(SetupWindowText("IDS_LOGOPTIONS_TITLE"));
    setMinimumHeight(280);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    Close_Item = bar->addAction(SetupWindowText("IDS_CLOSE_ITEM"), this, &QDialog::close);
    Close_Item->setObjectName(QStringLiteral("Close_Item"));
    layout->addWidget(bar);

    // Nine rows: row 0 holds the column titles and rows 1..8 the conditions, which is why each row
    // index below is one ahead of FSettings.
    Grid = new QTableWidget(9, 4, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    QFont bold = Grid->font();
    bold.setBold(true);
    const char *headers[] = {"IDS_USED", "IDS_CHANNEL", "IDS_CONDITION", "IDS_VALUE"};
    for (int column = 0; column < 4; ++column) {
        auto *item = new QTableWidgetItem(SetupWindowText(headers[column]));
        item->setFlags(Qt::ItemIsEnabled);
        item->setFont(bold);
        item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        Grid->setItem(0, column, item);
        Grid->setColumnWidth(column, 125);
    }
    // The Used column is then narrowed to its title's width plus a margin; the other three stay at
    // 125, which the window width below adds up.
    Grid->setColumnWidth(0, fontMetrics().horizontalAdvance(SetupWindowText("IDS_USED")) + 12);
    for (int row = 1; row <= 8; ++row) {
        Grid->setRowHeight(row, 21);
        auto *used = new QTableWidgetItem;
        used->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        used->setCheckState(Qt::Unchecked);
        Grid->setItem(row, 0, used);
        auto *channel = new QComboBox(Grid);
        channel->addItems(FChannels);
        channel->setObjectName(QStringLiteral("Channel%1_Box").arg(row));
        Grid->setCellWidget(row, 1, channel);
        auto *comparison = new QComboBox(Grid);
        comparison->addItems(LogConditions::Comparisons());
        comparison->setObjectName(QStringLiteral("Condition%1_Box").arg(row));
        Grid->setCellWidget(row, 2, comparison);
        Grid->setItem(row, 3, new QTableWidgetItem);
        // The combo index is the channel number, because Channels lists them in order. Only the
        // extra entry that FillRow adds for a channel outside the list carries data, the stored
        // number, so choosing that entry again keeps it.
        connect(channel, &QComboBox::activated, this, [this, row, channel](int index) {
            // The entry of a channel no longer logged stands for the channel it was made for.
            const QVariant kept = channel->itemData(index);
            FOptions.FSettings[size_t(row - 1)].SetChannel(
                uint8_t(kept.isValid() ? kept.toInt() : index));
        });
        // Choosing "<" (index 2) stores condition 3.
        connect(comparison, &QComboBox::activated, this, [this, row](int index) {
            FOptions.FSettings[size_t(row - 1)].SetCondition(uint8_t(index + 1));
        });
        FillRow(row);
    }
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // FFilling keeps FillRow's own check-state changes from re-entering UsedChanged, which on
        // an untick would clear and refill the row again. Changes in the value column are ignored
        // here.
        if (!FFilling && item->column() == 0 && item->row() >= 1)
            UsedChanged(item->row());
    });
    layout->addWidget(Grid);
    resize(2 * 4 + Grid->columnWidth(0) + 3 * 125 + 5 + 20, 280);
    // The owner stays hidden until a close is accepted.
    if (FOwner)
        FOwner->hide();
    g_options = this;
}

TDX3LogOptions::~TDX3LogOptions() = default;

TDX3LogOptions *TDX3LogOptions::Current()
{
    return g_options.data();
}

QComboBox *TDX3LogOptions::ChannelBox(int row) const
{
    return qobject_cast<QComboBox *>(Grid->cellWidget(row, 1));
}

QComboBox *TDX3LogOptions::ComparisonBox(int row) const
{
    return qobject_cast<QComboBox *>(Grid->cellWidget(row, 2));
}

void TDX3LogOptions::SetUsed(int row, bool used)
{
    Grid->item(row, 0)->setCheckState(used ? Qt::Checked : Qt::Unchecked);
}

void TDX3LogOptions::SetValueText(int row, const QString &text)
{
    Grid->item(row, 3)->setText(text);
}

void TDX3LogOptions::FillRow(int row)
{
    FFilling = true;
    const TDAXO3LogSettings &setting = FOptions.FSettings[size_t(row - 1)];
    // A zero condition marks an unused row; a used row shows its channel, comparison and value.
    const bool used = setting.FCondition != 0;
    Grid->item(row, 0)->setCheckState(used ? Qt::Checked : Qt::Unchecked);
    QComboBox *channel = ChannelBox(row);
    QComboBox *comparison = ComparisonBox(row);
    if (used) {
        // A channel number inside the list selects its entry directly.
        if (setting.FChannel < FChannels.size()) {
            channel->setCurrentIndex(setting.FChannel);
        } else {
            // A module channel that is no longer logged: shown as what it is, kept as stored.
            channel->addItem(SetupWindowText("IDS_CHANNELNOTLOGGED").arg(setting.FChannel),
                             int(setting.FChannel));
            channel->setCurrentIndex(channel->count() - 1);
        }
        // Conditions above 4 show as the last comparison, "<>".
        comparison->setCurrentIndex(std::min<int>(setting.FCondition - 1, 3));
        Grid->item(row, 3)->setText(LogConditions::ValueText(setting, FUnits));
    } else {
        // Index -1 leaves both combos blank until the row is ticked and a choice is made.
        channel->setCurrentIndex(-1);
        comparison->setCurrentIndex(-1);
        Grid->item(row, 3)->setText(QString());
    }
    channel->setEnabled(used);
    comparison->setEnabled(used);
    QTableWidgetItem *value = Grid->item(row, 3);
    value->setFlags(used ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::ItemIsEnabled);
    FFilling = false;
}

void TDX3LogOptions::UsedChanged(int row)
{
    const bool used = Grid->item(row, 0)->checkState() == Qt::Checked;
    if (!used) {
        // Unticking clears the whole setting at once, so its channel and condition are gone even
        // if the close is later refused.
        FOptions.FSettings[size_t(row - 1)] = TDAXO3LogSettings{};
        FillRow(row);
        return;
    }
    // Ticking changes nothing in the model: the row's cells just become editable.
    ChannelBox(row)->setEnabled(true);
    ComparisonBox(row)->setEnabled(true);
    Grid->item(row, 3)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

void TDX3LogOptions::closeEvent(QCloseEvent *event)
{
    // Reads all eight rows into plain values, so that StoreRows converts and checks them apart
    // from the widgets.
    std::array<LogConditions::TRow, 8> rows;
    for (int row = 1; row <= 8; ++row) {
        LogConditions::TRow &r = rows[size_t(row - 1)];
        r.Used = Grid->item(row, 0)->checkState() == Qt::Checked;
        r.Comparison = ComparisonBox(row)->currentText();
        r.Value = Grid->item(row, 3)->text();
    }
    const int bad = LogConditions::StoreRows(rows, FOptions, FUnits);
    // For row 3 the message reads "Value for option 3 is not a valid number". Ignoring the event
    // keeps this window open and the owner hidden, so the value can be corrected.
    if (bad != 0) {
        Notifier().ShowInfo(SetupWindowText("IDS_NOTVALIDNUMBER") + QLatin1Char(' ') +
                            QString::number(bad) + QLatin1Char(' ') +
                            SetupWindowText("IDS_NOTVALIDNUMBER1"));
        event->ignore();
        return;
    }
    if (FOwner)
        FOwner->show();
    // The base close accepts the event; WA_DeleteOnClose then deletes the window, which nulls
    // Current.
    QDialog::closeEvent(event);
}
