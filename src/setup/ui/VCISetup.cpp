/*
 * Defines one VCI CAN channel: identifier, start bit, length, data format and byte order, plus DLC
 * and identifier width when the built-in interface is used. Edits to start and length go through
 * Redraw, which checks the signal, paints its cells in a one-row grid and tells the channel frame
 * of a change; the frame later asks HostFieldsValid and EncodeVCIChannel when it writes the
 * channel. FReady gates the edit handlers, so each fill done by code (showing, a format change, a
 * picked signal) clears it, sets its fields, restores it and redraws once. Signals can be copied
 * from a .vci or .dbc file read by the TVCI_Database picker, whose file is shared through the
 * shared_ptr passed in.
 */
#include "setup/ui/VCISetup.h"

#include "core/model/GlobalVariables.h"
#include "platform/FileRead.h"
#include "platform/Notifier.h"
#include "platform/Translations.h"
#include "setup/LoggerSetup.h"
#include "setup/ui/ModuleChannelFrame.h"
#include "setup/ui/VCIDatabase.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <new>

namespace
{
// Each entry holds an id, then the English, French, German and Italian text; the registrar below
// files them under "TVCISetup", the context VCISetupText looks them up in.
const TTranslationEntry kVCITexts[] = {
    {"IDS_VEHICLEID", "Vehicle Bus ID (Hex)", "ID bus véhicule (hex)", "Fahrzeugbus-ID (hex)",
     "ID bus veicolo (esad.)"},
    {"IDS_STARTBIT", "Start Bit", "Bit de départ", "Startbit", "Bit iniziale"},
    {"IDS_LENGTH", "Length", "Longueur", "Länge", "Lunghezza"},
    {"IDS_DATAFORMAT", "Data Format", "Format des données", "Datenformat", "Formato dati"},
    {"IDS_UNSIGNED", "Unsigned", "Non signé", "Ohne Vorzeichen", "Senza segno"},
    {"IDS_SIGNED", "Signed", "Signé", "Mit Vorzeichen", "Con segno"},
    {"IDS_PSEUDOSIGNED", "Pseudo Signed", "Pseudo signé", "Pseudo mit Vorzeichen",
     "Pseudo con segno"},
    {"IDS_64BIT", "64-bit float", "Flottant 64 bits", "64-Bit-Gleitkomma", "Virgola mobile 64 bit"},
    {"IDS_32BIT", "32-bit float", "Flottant 32 bits", "32-Bit-Gleitkomma", "Virgola mobile 32 bit"},
    {"IDS_MOTOROLA", "Motorola", "Motorola", "Motorola", "Motorola"},
    {"IDS_INTEL", "Intel", "Intel", "Intel", "Intel"},
    {"IDS_INTERNALVCI", "Internal VCI", "VCI interne", "Internes VCI", "VCI interno"},
    {"IDS_DLC", "DLC", "DLC", "DLC", "DLC"},
    {"IDS_11BIT", "11-bit Identifier", "Identifiant 11 bits", "11-Bit-Kennung",
     "Identificatore a 11 bit"},
    {"IDS_29BIT", "29-bit Identifier", "Identifiant 29 bits", "29-Bit-Kennung",
     "Identificatore a 29 bit"},
    {"IDS_SIGNAL_TOO_LARGE", "Signal is too large for message",
     "Le signal est trop grand pour le message", "Das Signal ist zu groß für die Botschaft",
     "Il segnale è troppo grande per il messaggio"},
    {"IDS_MESSAGE_TOO_LONG", "Unable to handle messages bigger than 32 bits",
     "Impossible de traiter des messages de plus de 32 bits",
     "Botschaften über 32 Bit können nicht verarbeitet werden",
     "Impossibile gestire messaggi più grandi di 32 bit"},
    {"IDS_BYTE", "Byte", "Octet", "Byte", "Byte"},
};
const TTranslationRegistrar kVCIRegistrar("TVCISetup", kVCITexts);

// An identifier above this needs the 29-bit width.
constexpr uint32_t Max11BitIdentifier = 0x7FF;

// Marks the identifier field when HostFieldsValid finds it invalid.
const char *const kVCIRed = "color: #ff0000; border: 1px solid #ff0000;";
const QColor kSeparator(0xA0, 0xA0, 0xA0);
// Also the colour CellDrawn tests for, so painting and testing must use this same value.
const QColor kSignal(0x00, 0x00, 0xFF);
} // namespace

QString VCISetupText(const char *id)
{
    return Tr("TVCISetup", id);
}

// The loaded file pointer is handed on to the picker, so one file read serves every dialog that
// gets the same pointer.
TVCISetup::TVCISetup(TLoggerSetup &setup, bool builtIn, QWidget *parent,
                     std::shared_ptr<TLoadedCanDatabase> loaded)
    : QDialog(parent), FSetup(setup), FBuiltIn(builtIn)
{
    setObjectName(QStringLiteral("VCISetup"));
    setWindowTitle(ModuleChannelText("IDS_CAPTION"));
    auto *layout = new QHBoxLayout(this);
    FFrame = new THalvernChannelFrame(setup, this);
    layout->addWidget(FFrame);

    auto *right = new QVBoxLayout;
    auto *fields = new QGridLayout;
    // Makes a labelled edit: label in column 0, edit in column 1 of the given grid row.
    auto edit = [this, fields](const char *name, const char *label, int row) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        fields->addWidget(new QLabel(VCISetupText(label), this), row, 0);
        fields->addWidget(e, row, 1);
        return e;
    };
    FIdentifier = edit("VehicleID_Edit", "IDS_VEHICLEID", 0);
    // Up to eight hex digits; an empty field is accepted while typing, and ParseVCIIdentifier
    // decides whether the text is an identifier.
    FIdentifier->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,8}")), FIdentifier));
    FIdentifier->setText(QStringLiteral("00000000"));
    FStart = edit("Start_Edit", "IDS_STARTBIT", 1);
    FLength = edit("Length_Edit", "IDS_LENGTH", 2);
    // Digits only, so no sign can be typed; a run of digits too long for an int still passes and
    // Number then reads it as 0 with ok false.
    for (QLineEdit *e : {FStart, FLength})
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    FStart->setText(QStringLiteral("0"));
    FLength->setText(QStringLiteral("1"));
    // Up/down buttons beside start and length.
    const struct {
        QLineEdit *Edit;
        const char *Name;
        int Row;
    } steppers[] = {{FStart, "Start_UpDown", 1}, {FLength, "Length_UpDown", 2}};
    // Each stepper sits in column 2 on its edit's row; its buttons call Step with +1 or -1 on that
    // edit.
    for (const auto &s : steppers) {
        auto *box = new QWidget(this);
        box->setObjectName(QLatin1String(s.Name));
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        auto *up = new QToolButton(box);
        up->setObjectName(QStringLiteral("Up"));
        up->setArrowType(Qt::UpArrow);
        auto *down = new QToolButton(box);
        down->setObjectName(QStringLiteral("Down"));
        down->setArrowType(Qt::DownArrow);
        h->addWidget(up);
        h->addWidget(down);
        fields->addWidget(box, s.Row, 2);
        QLineEdit *target = s.Edit;
        connect(up, &QToolButton::clicked, this, [this, target] { Step(target, +1); });
        connect(down, &QToolButton::clicked, this, [this, target] { Step(target, -1); });
    }
    right->addLayout(fields);

    auto *bytes = new QLabel(this);
    QString byteText;
    // Header text "Byte 0" to "Byte 7" over the cell grid.
    for (int b = 0; b < 8; ++b)
        byteText += VCISetupText("IDS_BYTE") + QLatin1Char(' ') + QString::number(b) +
                    QStringLiteral("   ");
    bytes->setText(byteText.trimmed());
    right->addWidget(bytes);
    // Display only: no editing or selection; separator cells are 4 pixels wide and grey, signal
    // cells 8 pixels and painted by Redraw.
    FGrid = new QTableWidget(1, VCICellCount, this);
    FGrid->setObjectName(QStringLiteral("VCI_Grid"));
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setMinimumSectionSize(4);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FGrid->setFixedHeight(24);
    for (int c = 0; c < VCICellCount; ++c) {
        FGrid->setColumnWidth(c, IsVCISeparatorCell(c) ? 4 : 8);
        auto *item = new QTableWidgetItem;
        if (IsVCISeparatorCell(c))
            item->setBackground(kSeparator);
        FGrid->setItem(0, c, item);
    }
    right->addWidget(FGrid);

    FMessage = new QLabel(this);
    FMessage->setObjectName(QStringLiteral("Message_Label"));
    FMessage->setStyleSheet(QStringLiteral("color: #ff0000;"));
    right->addWidget(FMessage);

    auto *formatBox = new QGroupBox(VCISetupText("IDS_DATAFORMAT"), this);
    auto *formatLayout = new QGridLayout(formatBox);
    FFormats = new QButtonGroup(this);
    const struct {
        const char *Name, *Text;
        TVCIFormat Format;
    } formats[] = {{"Unsigned_CheckBox", "IDS_UNSIGNED", TVCIFormat::Unsigned},
                   {"Signed_CheckBox", "IDS_SIGNED", TVCIFormat::Signed},
                   {"PseudoSigned_CheckBox", "IDS_PSEUDOSIGNED", TVCIFormat::PseudoSigned},
                   {"_64Bit_CheckBox", "IDS_64BIT", TVCIFormat::Float64},
                   {"_32Bit_CheckBox", "IDS_32BIT", TVCIFormat::Float32}};
    // Each box's button id is its TVCIFormat value, so Format can cast checkedId straight back;
    // the group is exclusive, so one box stays checked.
    int row = 0;
    for (const auto &f : formats) {
        auto *box = new QCheckBox(VCISetupText(f.Text), formatBox);
        box->setObjectName(QLatin1String(f.Name));
        FFormats->addButton(box, int(f.Format));
        formatLayout->addWidget(box, row++, 0);
    }
    FOrders = new QButtonGroup(this);
    auto *motorola = new QCheckBox(VCISetupText("IDS_MOTOROLA"), formatBox);
    motorola->setObjectName(QStringLiteral("Motorola_CheckBox"));
    auto *intel = new QCheckBox(VCISetupText("IDS_INTEL"), formatBox);
    intel->setObjectName(QStringLiteral("Intel_CheckBox"));
    // Id 1 means Intel; Definition, Redraw and LoadVCIChannel all test for it that way.
    FOrders->addButton(motorola, 0);
    FOrders->addButton(intel, 1);
    formatLayout->addWidget(motorola, 0, 1);
    formatLayout->addWidget(intel, 1, 1);
    FFormatLabel = new QLabel(formatBox);
    FFormatLabel->setObjectName(QStringLiteral("Format_Label"));
    formatLayout->addWidget(FFormatLabel, 2, 1);
    // Defaults for a fresh dialog; LoadVCIChannel overwrites them when the dialog shows.
    FFormats->button(int(TVCIFormat::Unsigned))->setChecked(true);
    motorola->setChecked(true);
    FFormatLabel->setText(motorola->text());
    right->addWidget(formatBox);

    FInternal = new QGroupBox(VCISetupText("IDS_INTERNALVCI"), this);
    FInternal->setObjectName(QStringLiteral("Internal_GroupBox"));
    auto *internalLayout = new QGridLayout(FInternal);
    FDLC = new QLineEdit(FInternal);
    FDLC->setObjectName(QStringLiteral("DLC_Edit"));
    FDLC->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-8]?")), FDLC));
    FId11 = new QRadioButton(VCISetupText("IDS_11BIT"), FInternal);
    FId11->setObjectName(QStringLiteral("_11bitId"));
    FId29 = new QRadioButton(VCISetupText("IDS_29BIT"), FInternal);
    FId29->setObjectName(QStringLiteral("_29bitId"));
    FId11->setChecked(true);
    internalLayout->addWidget(new QLabel(VCISetupText("IDS_DLC"), FInternal), 0, 0);
    internalLayout->addWidget(FDLC, 0, 1);
    internalLayout->addWidget(FId11, 1, 0, 1, 2);
    internalLayout->addWidget(FId29, 2, 0, 1, 2);
    // DLC and identifier width apply only to the built-in interface.
    FInternal->setVisible(builtIn);
    right->addWidget(FInternal);
    right->addStretch();
    layout->addLayout(right);

    // The picker lives as long as the dialog, the file it read as long as the set-up window;
    // its menu sits on the frame's tool bar.
    FPicker = new TVCI_Database(this, std::move(loaded));
    auto *databaseButton = new QToolButton(FFrame);
    databaseButton->setObjectName(QStringLiteral("Database_Btn"));
    databaseButton->setText(VCIDatabaseText("IDS_DATABASE"));
    databaseButton->setPopupMode(QToolButton::InstantPopup);
    FDatabaseMenu = new QMenu(databaseButton);
    FDatabaseMenu->setObjectName(QStringLiteral("Database_Menu"));
    QAction *load = FDatabaseMenu->addAction(VCIDatabaseText("IDS_LOADDATABASE"));
    load->setObjectName(QStringLiteral("LoadDatabase_Item"));
    databaseButton->setMenu(FDatabaseMenu);
    FFrame->AddTool(databaseButton);
    connect(load, &QAction::triggered, this, &TVCISetup::LoadDatabase);
    // The menu is refilled each time it opens, so a file read since the last opening is offered.
    connect(FDatabaseMenu, &QMenu::aboutToShow, this,
            [this] { FPicker->FillDatabaseMenu(FDatabaseMenu); });
    connect(FPicker, &TVCI_Database::SignalPicked, this, &TVCISetup::CopySignalToVCISetup);

    // The frame calls these hooks: EncodeChannel writes the fields into the channel,
    // HostFieldsValid decides whether the fields may be applied.
    FFrame->EncodeChannel = [this](TModuleChannel &channel) { EncodeVCIChannel(channel); };
    // Valid only when the identifier parses, fits 11 bits where the built-in 11-bit width is
    // chosen, and the last Redraw found the signal fitting; also paints the identifier red or
    // clears it.
    FFrame->HostFieldsValid = [this] {
        const std::optional<uint32_t> read = ParseVCIIdentifier(FIdentifier->text());
        // The built-in interface would send a longer identifier under the 11-bit width.
        const bool id = read && !(FBuiltIn && FId11->isChecked() && *read > Max11BitIdentifier);
        FIdentifier->setStyleSheet(id ? QString() : QLatin1String(kVCIRed));
        return id && FSignalFits;
    };
    connect(FFrame, &THalvernChannelFrame::CloseAccepted, this, &QDialog::accept);
    // Start and length redraw the grid, and Redraw itself marks the change.
    for (QLineEdit *e : {FStart, FLength})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (FReady)
                Redraw();
        });
    // Identifier and DLC do not affect the grid, so they only mark a change.
    for (QLineEdit *e : {FIdentifier, FDLC})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (FReady)
                FFrame->Changed();
        });
    connect(FId11, &QRadioButton::toggled, this, [this] {
        if (FReady)
            FFrame->Changed();
    });
    connect(FFormats, &QButtonGroup::idClicked, this, [this] { FormatChanged(); });
    connect(FOrders, &QButtonGroup::idClicked, this, [this] { FormatChanged(); });

    // Both are replaceable members; LoadDatabase checks them before calling, so an empty one means
    // no file chosen or no picker shown.
    ChooseFile = [this] {
        const QString filter = VCIDatabaseText("IDS_VCIFILTER") + QStringLiteral(";;") +
                               VCIDatabaseText("IDS_DBCFILTER");
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
    ShowPicker = [](TVCI_Database &picker) { picker.exec(); };
}

TVCISetup::~TVCISetup() = default;

// Returns 0 for text that is not an int, such as "" or too many digits, and reports through ok
// which case it was: "" gives 0 with ok false, "0" gives 0 with ok true.
int TVCISetup::Number(QLineEdit *edit, bool *ok) const
{
    bool read = false;
    const int value = edit->text().toInt(&read);
    if (ok)
        *ok = read;
    return read ? value : 0;
}

TVCIFormat TVCISetup::Format() const
{
    return TVCIFormat(FFormats->checkedId());
}

void TVCISetup::SetFormat(TVCIFormat format)
{
    FFormats->button(int(format))->setChecked(true);
}

// Empty only when the identifier fails to parse; bad start, length or DLC text becomes 0 through
// Number, so an empty DLC field is written as 0.
std::optional<TVCIChannel> TVCISetup::Definition() const
{
    const std::optional<uint32_t> id = ParseVCIIdentifier(FIdentifier->text());
    if (!id)
        return std::nullopt;
    TVCIChannel c;
    c.Identifier = *id;
    c.Start = Number(FStart);
    c.Length = Number(FLength);
    c.Intel = FOrders->checkedId() == 1;
    c.Format = Format();
    c.DLC = uint8_t(Number(FDLC));
    c.Extended = FId29->isChecked();
    return c;
}

// Leaves the fields as they are when the selected module is missing or its channel index is out of
// range.
void TVCISetup::LoadVCIChannel()
{
    const TSelectedChannel &selected = FSetup.Info.FSelectedChannel;
    const THalvernModule *module = FSetup.Info.Module(selected.GetModuleSlot());
    if (!module || selected.GetChannelIndex() >= module->FChannels.size())
        return;
    const TModuleChannel &channel = module->FChannels[selected.GetChannelIndex()];
    const TVCIChannel c = DecodeVCIChannel(channel.FParams);
    FStart->setText(QString::number(c.Start));
    FLength->setText(QString::number(c.Length));
    // Shown as eight uppercase hex digits: 0x1A3 becomes "000001A3".
    FIdentifier->setText(QStringLiteral("%1").arg(c.Identifier, 8, 16, QLatin1Char('0')).toUpper());
    FDLC->setText(QString::number(c.DLC));
    (c.Extended ? FId29 : FId11)->setChecked(true);
    SetFormat(c.Format);
    // Checking the format's box from here runs no FormatChanged: without its locks a stored
    // 32-bit float could be given another length and written as a float of that width.
    LockFormatFields();
    FOrders->button(c.Intel ? 1 : 0)->setChecked(true);
    FFormatLabel->setText(FOrders->checkedButton()->text());
}

// With an unparseable identifier nothing is written, and the channel keeps its previous
// parameters.
void TVCISetup::EncodeVCIChannel(TModuleChannel &channel) const
{
    const std::optional<TVCIChannel> c = Definition();
    if (!c)
        return;
    ::EncodeVCIChannel(*c, FInternal->isVisible() || FBuiltIn, channel.FParams);
}

// Only a non-spontaneous show reloads the channel; FReady is cleared so the many setText calls of
// LoadVCIChannel neither redraw nor mark changes one by one.
void TVCISetup::showEvent(QShowEvent *event)
{
    // A restore from minimised is no new showing: the definition being edited stays.
    if (event->spontaneous()) {
        QDialog::showEvent(event);
        return;
    }
    FReady = false;
    // 785 pixels for the built-in interface, 580 otherwise; with the wide-screen option these
    // become 942 and 696.
    const double wide = GlobalVariables && GlobalVariables->Options.WideScreen ? 1.2 : 1.0;
    resize(int((FBuiltIn ? 785 : 580) * wide), height());
    LoadVCIChannel();
    FReady = true;
    Redraw();
    // Showing is not a change of the user's: Apply starts disabled.
    FFrame->ShowSelectedModuleChannel();
    FFrame->StartTimer();
    QDialog::showEvent(event);
}

// The timer is stopped only on the same non-spontaneous events that start it in showEvent.
void TVCISetup::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        FFrame->StopTimer();
    QDialog::hideEvent(event);
}

// Tells a painted signal cell by its colour alone.
bool TVCISetup::CellDrawn(int cell) const
{
    return FGrid->item(0, cell)->background().color() == kSignal;
}

// Clears every signal cell, checks start and length for the format, paints the cells on a fit, and
// always ends by marking a change; FSignalFits is what HostFieldsValid reads.
void TVCISetup::Redraw()
{
    for (int c = 0; c < VCICellCount; ++c)
        if (!IsVCISeparatorCell(c))
            FGrid->item(0, c)->setBackground(QBrush());
    bool startOk = false, lengthOk = false;
    const int start = Number(FStart, &startOk);
    const int length = Number(FLength, &lengthOk);
    FMessage->clear();
    // Unparseable start or length shows no message but still blocks applying.
    if (!startOk || !lengthOk) {
        FSignalFits = false;
    } else {
        switch (CheckVCISignal(start, length, Format())) {
        case TVCISignalCheck::TooLarge:
            FMessage->setText(VCISetupText("IDS_SIGNAL_TOO_LARGE"));
            FSignalFits = false;
            break;
        case TVCISignalCheck::TooLong:
            FMessage->setText(VCISetupText("IDS_MESSAGE_TOO_LONG"));
            FSignalFits = false;
            break;
        // Counts as fitting, with no cells painted.
        case TVCISignalCheck::Nothing:
            FSignalFits = true;
            break;
        case TVCISignalCheck::Fits:
            // The byte order decides which cells the signal covers.
            for (int c : VCISignalCells(start, length, FOrders->checkedId() == 1))
                FGrid->item(0, c)->setBackground(kSignal);
            FSignalFits = true;
            break;
        }
    }
    FFrame->Changed();
}

// Also runs on a byte-order click, so the label follows the checked order. Float64 forces start 0
// and length 64; Float32 forces length 32 and moves a start above 32 to 0, so start 40 becomes 0.
// FReady is restored to its earlier value, so a call during a fill still leaves the redraw to that
// fill.
void TVCISetup::FormatChanged()
{
    FFormatLabel->setText(FOrders->checkedButton()->text());
    const TVCIFormat format = Format();
    const bool wasReady = FReady;
    FReady = false;
    if (format == TVCIFormat::Float64) {
        FStart->setText(QStringLiteral("0"));
        FLength->setText(QStringLiteral("64"));
    } else if (format == TVCIFormat::Float32) {
        FLength->setText(QStringLiteral("32"));
        if (Number(FStart) > 32)
            FStart->setText(QStringLiteral("0"));
    }
    LockFormatFields();
    FReady = wasReady;
    if (FReady)
        Redraw();
}

// Float64 fixes both start and length; Float32 fixes only the length; other formats leave both
// editable.
void TVCISetup::LockFormatFields()
{
    const TVCIFormat format = Format();
    FStart->setReadOnly(format == TVCIFormat::Float64);
    FLength->setReadOnly(format == TVCIFormat::Float64 || format == TVCIFormat::Float32);
}

// Locked fields ignore the buttons, so a float's forced values cannot be stepped. Start stays in 0
// to 63 and length in 1 to the longest, with start plus length at most 64; the values are 64-bit
// so that sum cannot overflow. With start 60 and length 4 the sum is 64, so neither may step up.
void TVCISetup::Step(QLineEdit *edit, int delta)
{
    if (edit->isReadOnly())
        return;
    // Wide: the fields take any number of digits that still reads as an int.
    const int64_t start = Number(FStart), length = Number(FLength);
    // Every format but Float64 is limited to 32 bits.
    const int longest = Format() == TVCIFormat::Float64 ? 64 : 32;
    if (edit == FStart) {
        if (delta < 0 && start > 0)
            FStart->setText(QString::number(start - 1));
        else if (delta > 0 && start < 63 && start + length < 64)
            FStart->setText(QString::number(start + 1));
    } else {
        if (delta < 0 && length > 1)
            FLength->setText(QString::number(length - 1));
        else if (delta > 0 && length < longest && start + length < 64)
            FLength->setText(QString::number(length + 1));
    }
}

// Only ".vci" and ".dbc" are read, in any letter case; any other choice leaves the previously read
// signals in place.
void TVCISetup::LoadDatabase()
{
    const QString fileName = ChooseFile ? ChooseFile() : QString();
    if (fileName.isEmpty())
        return;
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension != QLatin1String("vci") && extension != QLatin1String("dbc")) {
        Notifier().ShowError(VCIDatabaseText("IDS_INVALID_FILETYPE"));
        return;
    }
    QByteArray bytes;
    for (;;) {
        // Reads at most MaxCanDatabaseBytes; on other errors the loop asks the user and tries
        // again on OK.
        TFileBytes read = ReadFileBounded(fileName, MaxCanDatabaseBytes);
        if (read.Ok()) {
            bytes = std::move(read.Bytes);
            break;
        }
        // No second try makes a device, a folder or an outsized file a database.
        if (read.Error == TFileReadError::NotRegular || read.Error == TFileReadError::TooLarge ||
            read.Error == TFileReadError::OutOfMemory) {
            Notifier().ShowError(read.Message(fileName));
            return; // the previous file's signals stay
        }
        const QString question = VCIDatabaseText("IDS_CANTOPEN") + QLatin1Char(' ') + fileName +
                                 QLatin1Char(' ') + VCIDatabaseText("IDS_EXCLUSIVELY") +
                                 QLatin1Char('\n') + read.Reason();
        if (Notifier().Ask(question, TQuestionButtons::OkCancel, TAnswer::Cancel) != TAnswer::Ok)
            return; // the previous file's signals stay
    }
    // The serial is padded to six digits, so 42 shows as "000042", and 0 stands in when the
    // selected module is missing.
    const THalvernModule *module = FSetup.Info.Module(FSetup.Info.FSelectedChannel.GetModuleSlot());
    FPicker->SetModuleText(
        QStringLiteral("  VCI01 ") + VCIDatabaseText("IDS_SERIALNUM") + QStringLiteral(" : ") +
        QStringLiteral("%1").arg(module ? module->FSerial : 0u, 6, 10, QLatin1Char('0')));
    FPicker->SetStatusText(
        VCIDatabaseText(extension == QLatin1String("dbc") ? "IDS_IMPORTING" : "IDS_LOADING") +
        QLatin1Char(' ') + QFileInfo(fileName).fileName());
    // ReadFile's result is not checked: signals read before an early stop are kept and the picker
    // still opens; only running out of memory reports an error and skips the picker.
    try {
        FPicker->ReadFile(fileName, bytes);
    } catch (const std::bad_alloc &) {
        TFileReadStatus status;
        status.Error = TFileReadError::OutOfMemory;
        Notifier().ShowError(status.Message(fileName));
        return;
    }
    // Opens the picker modally; a pick arrives through SignalPicked in CopySignalToVCISetup.
    if (ShowPicker)
        ShowPicker(*FPicker);
}

// Picks outside the signal list, including -1 for the file's root, are ignored.
void TVCISetup::CopySignalToVCISetup(int index)
{
    const TCanDatabase &db = FPicker->Database();
    if (index < 0 || index >= int(db.Signals.size()))
        return;
    const TDataBaseInfo &s = db.Signals[size_t(index)];
    const std::optional<uint32_t> read = ReadSignalFileIdentifier(s.Identifier);
    if (!read) {
        // None of the signal is taken: its layout under the channel's old identifier would
        // pass for the whole signal.
        Notifier().ShowError(VCIDatabaseText("IDS_UNABLE_TOREAD"));
        return;
    }
    const uint32_t id = *read;
    // The channel reads a float as all 32 or 64 bits; the dialog's own float rule would stretch
    // the length over bits of other signals, so a float of another width is not taken at all.
    bool lengthOk = false;
    const int length = s.Length.toInt(&lengthOk);
    // A float is taken only at its full width: a Float32 signal of length "16" is refused, one of
    // "32" is taken.
    if ((s.Float64 && (!lengthOk || length != 64)) || (s.Float32 && (!lengthOk || length != 32))) {
        Notifier().ShowError(VCISetupText("IDS_MESSAGE_TOO_LONG"));
        return;
    }
    const bool wasReady = FReady;
    FReady = false;
    // DLC and identifier width are copied only where the internal fields apply.
    if (FInternal->isVisible() || FBuiltIn) {
        FDLC->setText(QString::number(s.DataLength));
        // A file marks extended identifiers by bit 31, or not at all (".vci").
        const bool extended = (id & 0x80000000u) || (id & 0x1FFFFFFFu) > Max11BitIdentifier;
        (extended ? FId29 : FId11)->setChecked(true);
    }
    // Masked to 29 bits, so a bit-31 mark is dropped from the field: 0x80000100 shows as
    // "00000100".
    FIdentifier->setText(
        QStringLiteral("%1").arg(id & 0x1FFFFFFFu, 8, 16, QLatin1Char('0')).toUpper());
    FOrders->button(s.IsIntel() ? 1 : 0)->setChecked(true);
    // SetFormat checks the box without a click, so FormatChanged does not run; its locks come from
    // LockFormatFields below instead, and the file's start and length stand as written.
    if (s.Float64)
        SetFormat(TVCIFormat::Float64);
    else if (s.Float32)
        SetFormat(TVCIFormat::Float32);
    else
        SetFormat(s.IsSigned() ? TVCIFormat::Signed : TVCIFormat::Unsigned);
    // Name, units, scale and offset go to the frame's own fields.
    FFrame->NameEdit()->setText(s.Name);
    FFrame->UnitsEdit()->setText(s.Units);
    FFrame->ScaleEdit()->setText(s.Scale);
    FFrame->OffsetEdit()->setText(s.Offset);
    // setText skips the validators, so text that is not a number lands here as is and Redraw then
    // treats it as not fitting.
    FStart->setText(s.StartBit);
    FLength->setText(s.Length);
    // The order was checked by code, so the label is refreshed here rather than by FormatChanged.
    FFormatLabel->setText(FOrders->checkedButton()->text());
    LockFormatFields();
    // One Redraw covers every field filled above.
    FReady = wasReady;
    if (FReady)
        Redraw();
}
