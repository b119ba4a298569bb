/*
 * A dialog that finds CAN bit-timing register pairs (BTR0, BTR1) for a wanted bit rate and
 * tolerance on the controller that Controller() reports. A normal show turns the current BTR pair
 * into a rate in the rate field. Calculate then parses the three fields, runs SearchBitTimings and
 * fills the grid's model. Choosing a row by double-click or Enter stores its pair and accepts the
 * dialog. RunCANBaudRateCalc shows it modally, and OtherRateCaption uses an unshown instance only
 * to decode a pair into text.
 */
#include "setup/ui/CANBaudRateCalc.h"

#include "core/model/GlobalVariables.h"
#include "platform/Notifier.h"
#include "setup/CanBitTimingModel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace
{
// Name of the dynamic property that records each field's colour mark, so FieldMark can read back
// what SetFieldColour set.
const char *const kMark = "daxoMark";
}

TCANBaudRateCalc::TCANBaudRateCalc(QWidget *parent)
    : QDialog(parent), FModel(new TCanBitTimingModel(this))
{
    setObjectName(QStringLiteral("CANBaudRateCalc"));
    setWindowTitle(CanBitTimingText("IDS_CAPTION"));
    ApplyWidth();

    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    auto *calc = new QPushButton(CanBitTimingText("IDS_CALCULATE"), this);
    calc->setObjectName(QStringLiteral("Calc_Button"));
    calc->setAutoDefault(false);
    auto *close = new QPushButton(CanBitTimingText("IDS_CLOSE"), this);
    close->setObjectName(QStringLiteral("Close_Button"));
    close->setAutoDefault(false);
    tools->addWidget(calc);
    tools->addWidget(close);
    tools->addStretch();
    layout->addLayout(tools);

    // The picture at the top: one CAN bit drawn as its segments.
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Picture"));
    picture->setText(QStringLiteral("| SYNC | PROP + PHASE 1 | ▼ PHASE 2 |"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("font-family: monospace; padding: 6px;"));
    layout->addWidget(picture);

    // Builds one labelled edit row and routes its key presses through eventFilter. labelOut is
    // filled only when given, so only the clock row keeps its label.
    auto field = [this, layout](const char *name, const char *caption, QLineEdit *&edit,
                                QLabel **labelOut = nullptr) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(CanBitTimingText(caption), this);
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->installEventFilter(this);
        row->addWidget(label);
        row->addWidget(edit);
        layout->addLayout(row);
        if (labelOut)
            *labelOut = label;
    };
    field("freq_edit", "IDS_FREQ", FFreqEdit);
    field("Tolerance_edit", "IDS_TOLERANCE", FToleranceEdit);
    field("Clock_Edit", "IDS_CLOCK", FClockEdit, &FClockLabel);
    FFreqEdit->setText(QStringLiteral("0"));
    FToleranceEdit->setText(QStringLiteral("0.0"));
    // The clock field is read-only and hidden, together with its label. It still feeds
    // DecodeBTRText and Calculate with the controller's clock in MHz, which InitResultGrid writes.
    FClockEdit->setReadOnly(true);
    FClockEdit->hide();
    FClockLabel->hide();

    FSamples = new QGroupBox(CanBitTimingText("IDS_SAMPLES"), this);
    FSamples->setObjectName(QStringLiteral("Samples_RadioGroup"));
    auto *samplesLayout = new QHBoxLayout(FSamples);
    FOneSample = new QRadioButton(QStringLiteral("1"), FSamples);
    FThreeSamples = new QRadioButton(QStringLiteral("3"), FSamples);
    FOneSample->setChecked(true);
    samplesLayout->addWidget(FOneSample);
    samplesLayout->addWidget(FThreeSamples);
    layout->addWidget(FSamples);

    FSelectLabel = new QLabel(CanBitTimingText("IDS_SELECT"), this);
    FSelectLabel->setObjectName(QStringLiteral("Select_Label"));
    FSelectLabel->hide();
    layout->addWidget(FSelectLabel);

    FGrid = new QTableView(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setModel(FModel);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    FGrid->setStyleSheet(QStringLiteral("QTableView::item:selected { background: #87ceeb; "
                                        "color: black; }"));
    QFont bold = FGrid->horizontalHeader()->font();
    bold.setBold(true);
    FGrid->horizontalHeader()->setFont(bold);
    FGrid->horizontalHeader()->setSectionsClickable(true);
    FGrid->horizontalHeader()->setSortIndicatorShown(true);
    const int widths[] = {75, 76, 75, 75, 100};
    for (int i = 0; i < 5; ++i)
        FGrid->setColumnWidth(i, widths[i]);
    FGrid->installEventFilter(this);
    layout->addWidget(FGrid, 1);

    connect(calc, &QPushButton::clicked, this, &TCANBaudRateCalc::Calculate);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(FGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { ChooseRow(index.row()); });
    // Sorts by the clicked column in the order the header's sort indicator then shows.
    connect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        FGrid->sortByColumn(column, FGrid->horizontalHeader()->sortIndicatorOrder());
    });
    // The sample count changes which timings are valid, so switching it empties the list and the
    // user must calculate again.
    for (QRadioButton *button : {FOneSample, FThreeSamples})
        connect(button, &QRadioButton::clicked, this, [this] { InitResultGrid(); });
    InitResultGrid();
}

QString TCANBaudRateCalc::FieldMark(const QLineEdit *edit)
{
    return edit->property(kMark).toString();
}

// "red" marks a field that does not parse, and "orange" a rate for which the search found nothing.
// Any other text, "" included, clears the background.
void TCANBaudRateCalc::SetFieldColour(QLineEdit *edit, const char *colour)
{
    edit->setProperty(kMark, QLatin1String(colour));
    if (QByteArray(colour) == "red")
        edit->setStyleSheet(QStringLiteral("background: #ff0000;"));
    else if (QByteArray(colour) == "orange")
        edit->setStyleSheet(QStringLiteral("background: #ffa500;"));
    else
        edit->setStyleSheet(QString());
}

// Empties the results and refreshes the clock text. The samples choice is hidden for the 48 MHz
// controller, and Calculate only passes a three-sample request for the 16 MHz one.
void TCANBaudRateCalc::InitResultGrid()
{
    FModel->Clear();
    FSelectLabel->hide();
    const bool clock48 = Controller() == TCanController::Clock48MHz;
    FClockEdit->setText(QString::number(CanControllerClockMHz(Controller())));
    FSamples->setVisible(!clock48);
}

void TCANBaudRateCalc::ApplyWidth()
{
    // Without GlobalVariables the narrow layout with its minimum height applies.
    if (GlobalVariables && GlobalVariables->Options.WideScreen) {
        setFixedWidth(516);
        setMinimumHeight(0);
    } else {
        setFixedWidth(430);
        setMinimumHeight(555);
    }
}

QString TCANBaudRateCalc::DecodeBTRText()
{
    // Decoding starts by clearing any result list, so a caller's decode also throws away earlier
    // search results.
    InitResultGrid();
    // The clock field holds the controller's clock; a text that does not read counts as the
    // controller's own.
    int64_t clockHz = int64_t(CanControllerClockMHz(Controller())) * 1000000;
    bool ok = false;
    const int mhz = FClockEdit->text().toInt(&ok);
    if (ok && mhz > 0)
        clockHz = int64_t(mhz) * 1000000;
    // The decoded rate replaces whatever the user typed in the rate field.
    const QString text = ::DecodeBTRText(Controller(), clockHz, BTR0, BTR1);
    FFreqEdit->setText(text);
    return text;
}

void TCANBaudRateCalc::showEvent(QShowEvent *event)
{
    // A restore from minimised (or the window manager mapping the window again) comes as a
    // spontaneous show: the rate, samples and list the user is working on stay.
    if (event->spontaneous()) {
        QDialog::showEvent(event);
        return;
    }
    // Only a real open re-decodes the stored pair, so an earlier edit of the rate is lost then.
    ApplyWidth();
    DecodeBTRText();
    // Only the 16 MHz controller takes the sample count from BTR1. Elsewhere the radio keeps its
    // state.
    if (Controller() == TCanController::Clock16MHz)
        (BTRThreeSamples(BTR1) ? FThreeSamples : FOneSample)->setChecked(true);
    QDialog::showEvent(event);
}

void TCANBaudRateCalc::Calculate()
{
    FSelectLabel->hide();
    FModel->Clear();
    // The checks run in the order clock, rate, tolerance, and the first failure colours its field
    // and stops. Fields marked by an earlier run keep their colour until all three parse.
    const auto clock = ParseExactDecimal(FClockEdit->text());
    const auto rate = ParseExactDecimal(FFreqEdit->text());
    const auto tolerance = ParseExactDecimal(FToleranceEdit->text());
    // The clock must come out as whole hertz for the search's integer arithmetic.
    const bool clockOk = clock && clock->Scale <= 6;
    if (!clockOk) {
        SetFieldColour(FClockEdit, "red");
        return;
    }
    if (!rate) {
        SetFieldColour(FFreqEdit, "red");
        return;
    }
    if (!tolerance) {
        SetFieldColour(FToleranceEdit, "red");
        return;
    }
    for (QLineEdit *edit : {FClockEdit, FFreqEdit, FToleranceEdit})
        SetFieldColour(edit, "");

    TBitTimingQuery query;
    query.Controller = Controller();
    // Scales the MHz value up to hertz. For example, "16.5" gives mantissa 165 and scale 1, which
    // is multiplied by 10 five times to give 16 500 000 Hz.
    int64_t hz = clock->Mantissa;
    for (int i = clock->Scale; i < 6; ++i)
        hz *= 10;
    query.ClockHz = hz;
    query.RateKbit = *rate;
    query.TolerancePercent = *tolerance;
    query.ThreeSamples =
        query.Controller == TCanController::Clock16MHz && FThreeSamples->isChecked();
    std::vector<TBitTiming> rows = SearchBitTimings(query);
    // With no matching timing the rate field turns orange and the grid stays empty from the Clear
    // above.
    if (rows.empty()) {
        SetFieldColour(FFreqEdit, "orange");
        return;
    }
    FModel->SetRows(std::move(rows));
    // Index -1 drops the sort indicator, so new rows show in the order the search returned them.
    FGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    FSelectLabel->show();
}

// Rejects a row outside the model and leaves BTR0 and BTR1 unchanged.
bool TCANBaudRateCalc::ChooseRow(int row)
{
    if (row < 0 || row >= FModel->rowCount())
        return false;
    BTR0 = FModel->Row(row).BTR0;
    BTR1 = FModel->Row(row).BTR1;
    Notifier().ShowInfo(CanBitTimingText("IDS_BAUDRATESET"));
    accept();
    return true;
}

bool TCANBaudRateCalc::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed on the rate, tolerance and grid fields, so it never reaches the
        // dialog's default handling. On the grid it chooses only when a current cell exists.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == FFreqEdit || watched == FToleranceEdit) {
                Calculate();
                return true;
            }
            if (watched == FGrid) {
                const QModelIndex current = FGrid->currentIndex();
                if (current.isValid())
                    ChooseRow(current.row());
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The pair is copied back even after Close. It only differs from the input when a row was chosen,
// and the return value says whether one was.
bool RunCANBaudRateCalc(QWidget *parent, uint8_t deviceCode, uint8_t &btr0, uint8_t &btr1)
{
    TCANBaudRateCalc calc(parent);
    calc.DeviceCode = deviceCode;
    calc.BTR0 = btr0;
    calc.BTR1 = btr1;
    const bool chosen = calc.exec() == QDialog::Accepted;
    btr0 = calc.BTR0;
    btr1 = calc.BTR1;
    return chosen;
}

// Builds a caption such as "<other> - <rate> KBit". The dialog is never shown; DecodeBTRText only
// uses it to decode the pair with the controller's own clock.
QString OtherRateCaption(const QString &other, uint8_t deviceCode, uint8_t btr0, uint8_t btr1)
{
    TCANBaudRateCalc calc;
    calc.DeviceCode = deviceCode;
    calc.BTR0 = btr0;
    calc.BTR1 = btr1;
    return other + QStringLiteral(" - ") + calc.DecodeBTRText() + QStringLiteral(" KBit");
}
