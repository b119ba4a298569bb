/*
 * Registers the bit-rate calculator's texts under the table "TCANBaudRateCalc" and serves them
 * through CanBitTimingText. It also holds the calculator's results as a flat Qt table model.
 * SetRows replaces the whole list inside a model reset. data and headerData render each TBitTiming
 * field through its own text helpers, centred. sort reorders the rows in place between the
 * layout-change signals, so attached views redraw in the new order.
 */
#include "setup/CanBitTimingModel.h"

#include "platform/Translations.h"

#include <algorithm>

namespace
{
// Each entry is an id followed by its text in each interface language; the column headers keep
// surrounding spaces that pad the grid's header cells.
const TTranslationEntry kCalcTexts[] = {
    {"IDS_CAPTION", "CAN Bit Rate Calculator", "Calculateur de débit CAN", "CAN-Bitraten-Rechner",
     "Calcolatore velocità CAN"},
    {"IDS_FREQ", "Required Frequency (kbit/sec)", "Fréquence requise (kbit/s)",
     "Gewünschte Frequenz (kbit/s)", "Frequenza richiesta (kbit/s)"},
    {"IDS_TOLERANCE", "Tolerance %", "Tolérance %", "Toleranz %", "Tolleranza %"},
    {"IDS_SAMPLES", "Samples", "Échantillons", "Abtastungen", "Campionamenti"},
    {"IDS_CLOCK", "Clock MHz", "Horloge MHz", "Takt MHz", "Clock MHz"},
    {"IDS_SELECT", "To select a baud rate double click on grid row",
     "Pour choisir un débit, double-cliquez sur une ligne de la grille",
     "Zur Auswahl einer Baudrate eine Zeile der Tabelle doppelt anklicken",
     "Per scegliere una velocità fare doppio clic su una riga della griglia"},
    {"IDS_CALCULATE", "Calculate", "Calculer", "Berechnen", "Calcola"},
    {"IDS_CLOSE", "Close", "Fermer", "Schließen", "Chiudi"},
    {"IDS_BAUDRATESET", "Baud Rate set", "Débit réglé", "Baudrate eingestellt",
     "Velocità impostata"},
    {"IDS_HDR_BTR0", " BTR 0 ", " BTR 0 ", " BTR 0 ", " BTR 0 "},
    {"IDS_HDR_BTR1", " BTR 1 ", " BTR 1 ", " BTR 1 ", " BTR 1 "},
    {"IDS_HDR_SJW", " SJW ", " SJW ", " SJW ", " SJW "},
    {"IDS_HDR_RATE", " Bit Rate ", " Débit ", " Bitrate ", " Velocità "},
    {"IDS_HDR_SAMPLE", " Sample Point ", " Point d'échantillonnage ", " Abtastpunkt ",
     " Punto di campionamento "},
};
// A namespace-scope object, so it is built during this file's static initialization, before any
// code in main can look the texts up.
const TTranslationRegistrar kCalcRegistrar("TCANBaudRateCalc", kCalcTexts);
} // namespace

QString CanBitTimingText(const char *id)
{
    // Every caller passes one of the ids registered above under the same table name.
    return Tr("TCANBaudRateCalc", id);
}

void TCanBitTimingModel::SetRows(std::vector<TBitTiming> rows)
{
    // The reset brackets tell attached views that every row may have changed, so none keep indexes
    // into the old list.
    beginResetModel();
    FRows = std::move(rows);
    endResetModel();
}

int TCanBitTimingModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: only the invisible root has rows, and no row has children.
    return parent.isValid() ? 0 : int(FRows.size());
}

int TCanBitTimingModel::columnCount(const QModelIndex &parent) const
{
    // The count must match the five cases in data and the five header ids.
    return parent.isValid() ? 0 : 5;
}

QVariant TCanBitTimingModel::data(const QModelIndex &index, int role) const
{
    // The row check keeps an index from a view that has not yet caught up with a reset from
    // reading past the list.
    if (!index.isValid() || index.row() >= int(FRows.size()))
        return {};
    const TBitTiming &t = FRows[size_t(index.row())];
    // Alignment is answered for every column before the display-role check, so all cells and
    // headers are centred.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0:
        return t.BTR0Text();
    case 1:
        return t.BTR1Text();
    case 2:
        return QString::number(t.SJW);
    case 3:
        return t.RateText();
    case 4:
        return t.SamplePointText();
    default:
        return {};
    }
}

QVariant TCanBitTimingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const char *const headers[] = {"IDS_HDR_BTR0", "IDS_HDR_BTR1", "IDS_HDR_SJW",
                                          "IDS_HDR_RATE", "IDS_HDR_SAMPLE"};
    // Sections outside 0 to 4 get an empty value, which keeps the lookup inside the five-entry
    // array.
    return section >= 0 && section < 5 ? CanBitTimingText(headers[section]) : QVariant();
}

void TCanBitTimingModel::sort(int column, Qt::SortOrder order)
{
    // Fractions compared by cross-multiplication: rates and sample points stay exact.
    auto less = [column](const TBitTiming &a, const TBitTiming &b) {
        switch (column) {
        case 0:
            return a.BTR0 < b.BTR0;
        case 1:
            return a.BTR1 < b.BTR1;
        case 2:
            return a.SJW < b.SJW;
        case 3:
            // Widened to 128 bits before multiplying, so the products cannot overflow. The
            // comparison assumes positive denominators; for example, 1/3 against 1/4 gives 1*4 <
            // 1*3, which is false, so 1/3 is not less.
            return __int128(a.RateNum) * b.RateDen < __int128(b.RateNum) * a.RateDen;
        case 4:
            return int64_t(a.SampleNum) * b.SampleDen < int64_t(b.SampleNum) * a.SampleDen;
        default:
            // An unknown column makes every pair equal, so the stable sort leaves the rows as they
            // were.
            return false;
        }
    };
    // The signals bracket the in-place reorder, so views fetch the rows again after it.
    emit layoutAboutToBeChanged();
    // The stable sort keeps rows with equal keys in their current order. Descending swaps the
    // arguments rather than reversing the result, so equal rows keep their order there too, and an
    // earlier sort survives as the tie-break.
    if (order == Qt::AscendingOrder)
        std::stable_sort(FRows.begin(), FRows.end(), less);
    else
        std::stable_sort(FRows.begin(), FRows.end(),
                         [&less](const TBitTiming &a, const TBitTiming &b) { return less(b, a); });
    emit layoutChanged();
}
