/*
 * Runs the serial terminal. TTerminalSession holds what needs no widgets: counters, output modes,
 * the transmit list, the log file and sending through host callbacks. TTerminalForm builds the
 * window around it and turns its results into screen text. While open, the form takes the port's
 * input from the stream through TTerminalHost, reads each arrival in ReceiveTerminalData and gives
 * the port back on close or, without a close, in its destructor. Sending goes from Transmit_Edit
 * through Send, once or timed by FSchedule and Timer1; TAsciiChart shows codes 0 to 127.
 */
#include "live/ui/Terminal.h"

#include "platform/FileRead.h"
#include "platform/Notifier.h"
#include "platform/SaveFile.h"
#include "platform/Translations.h"
#include "platform/widgets/Shell.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcTerminal, "live.terminal")

namespace
{

const char *const TerminalForm = "TTerminalForm";

// Texts of the terminal window and its dialogs, one row per id with a column per language,
// registered under the form name TerminalText looks up.
const TTranslationEntry kTerminalTexts[] = {
    {"Caption", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"Ascii", "Ascii", "Ascii", "Ascii", "Ascii"},
    {"Hex", "Hex", "Hex", "Hex", "Esa"},
    {"None", "None", "Aucune", "Keine", "Nessuna"},
    {"Dec", "Dec", "Déc", "Dez", "Dec"},
    {"Binary", "Binary", "Binaire", "Binär", "Binario"},
    {"Counter_CheckBox", "Enable Counters", "Activer les compteurs", "Zähler einschalten",
     "Attiva contatori"},
    {"IDS_TOTAL", "Total Chars Received :", "Total des caractères reçus :",
     "Empfangene Zeichen gesamt :", "Caratteri ricevuti totali :"},
    {"IDS_COUNTER", "Counter :", "Compteur :", "Zähler :", "Contatore :"},
    {"IDS_SPECIALHINT",
     "The ASCII code of the character to count, for example 13 for carriage return",
     "Le code ASCII du caractère à compter, par exemple 13 pour le retour chariot",
     "Der ASCII-Code des zu zählenden Zeichens, zum Beispiel 13 für Wagenrücklauf",
     "Il codice ASCII del carattere da contare, per esempio 13 per il ritorno a capo"},
    {"Button1", "Reset Counters", "Remettre les compteurs à zéro", "Zähler zurücksetzen",
     "Azzera contatori"},
    {"Send_Transmit", "Send", "Envoyer", "Senden", "Invia"},
    {"Clear_Transmit", "Clear", "Effacer", "Löschen", "Cancella"},
    {"SaveTxText_Btn", "Add to List", "Ajouter à la liste", "Zur Liste hinzufügen",
     "Aggiungi alla lista"},
    {"IDS_NOENDING", "NONE", "AUCUNE", "KEINE", "NESSUNA"},
    {"IDS_CR", "+ CR", "+ CR", "+ CR", "+ CR"},
    {"IDS_LF", "+ LF", "+ LF", "+ LF", "+ LF"},
    {"IDS_CRLF", "+ CRLF", "+ CRLF", "+ CRLF", "+ CRLF"},
    {"CheckBox1", "Send periodically", "Envoyer périodiquement", "Periodisch senden",
     "Invia periodicamente"},
    {"CheckBox2", "Send Repeatedly", "Envoyer plusieurs fois", "Wiederholt senden",
     "Invia ripetutamente"},
    {"IDS_DELAY", "Transmit Delay - ", "Délai d'envoi - ", "Sendeabstand - ",
     "Intervallo invio - "},
    {"Terminal_Menu", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"Clear_Item", "Clear Screen", "Effacer l'écran", "Bildschirm löschen", "Pulisci schermo"},
    {"TBItem2", "Ascii Chart", "Table ASCII", "ASCII-Tabelle", "Tabella ASCII"},
    {"Close_Item", "Close Terminal", "Fermer le terminal", "Terminal schließen",
     "Chiudi terminale"},
    {"IDS_CONNECT", "Connect", "Connecter", "Verbinden", "Connetti"},
    {"IDS_DISCONNECT", "Disconnect", "Déconnecter", "Trennen", "Disconnetti"},
    {"IDS_SELECTCOMPORT", "Please select a COM Port", "Veuillez choisir un port COM",
     "Bitte wählen Sie einen COM-Port", "Selezionare una porta COM"},
    {"IDS_FILEEXISTS", "already exists", "existe déjà", "ist bereits vorhanden", "esiste già"},
    {"IDS_REPLACEQUERY", "Do you wish to overwrite it ?", "Voulez-vous le remplacer ?",
     "Möchten Sie sie überschreiben ?", "Sovrascriverlo ?"},
    {"IDS_CANTCREATE", "Unable to create", "Impossible de créer", "Konnte nicht angelegt werden",
     "Impossibile creare"},
    {"IDS_CANTWRITE", "Unable to write", "Impossible d'écrire", "Konnte nicht schreiben",
     "Impossibile scrivere"},
    {"IDS_LOGSTART", "Start Log", "Début du journal", "Protokollbeginn", "Inizio registro"},
    {"IDS_LOGEND", "End Log", "Fin du journal", "Protokollende", "Fine registro"},
    {"IDS_STOPLOG", "Stop logging", "Arrêter l'enregistrement", "Aufzeichnung beenden",
     "Ferma registrazione"},
    {"IDS_LOGSERIAL", "Log serial data", "Enregistrer les données série",
     "Serielle Daten aufzeichnen", "Registra dati seriali"},
    {"IDS_TXTERROR", "Error in text to transmit", "Erreur dans le texte à envoyer",
     "Fehler im zu sendenden Text", "Errore nel testo da inviare"},
    {"IDS_NOTAVAILABLE", "not available", "non disponible", "nicht verfügbar", "non disponibile"},
    {"IDS_CONNECTED", "Connected", "Connecté", "Verbunden", "Connesso"},
    {"IDS_NOTCONNECTED", "Not connected", "Non connecté", "Nicht verbunden", "Non connesso"},
    {"IDS_NOCOMMS", "No serial data", "Pas de données série", "Keine seriellen Daten",
     "Nessun dato seriale"},
    {"IDS_TEXTFILTER", "Text Document(*.txt)", "Document texte(*.txt)", "Textdokument(*.txt)",
     "Documento di testo(*.txt)"},
    {"IDS_CANTSAVELIST",
     "The transmit list could not be saved:", "La liste d'envoi n'a pas pu être enregistrée :",
     "Die Sendeliste konnte nicht gespeichert werden:", "Impossibile salvare la lista di invio:"},
    {"IDS_SENDFAILED", "The port did not take the bytes", "Le port n'a pas pris les octets",
     "Der Port hat die Bytes nicht angenommen", "La porta non ha accettato i byte"},
    {"AsciiCaption", "ASCII", "ASCII", "ASCII", "ASCII"},
    {"IDS_SELECTENGINE", "Select GPS Engine", "Choisir le moteur GPS", "GPS-Empfänger wählen",
     "Selezionare il motore GPS"},
    {"IDS_GPSENGINE", "GPS Engine", "Moteur GPS", "GPS-Empfänger", "Motore GPS"},
    {"IDS_GPS1", "GPS 1", "GPS 1", "GPS 1", "GPS 1"},
    {"IDS_GPS2", "GPS 2", "GPS 2", "GPS 2", "GPS 2"},
    {"IDS_OK", "OK", "OK", "OK", "OK"},
};
const TTranslationRegistrar kTerminalRegistrar(TerminalForm, kTerminalTexts);

} // namespace

QString TerminalText(const char *id)
{
    return Tr(TerminalForm, id);
}

// TERMINAL.TXT in the per-user application data folder; SaveList creates the folder when it does
// not exist yet.
QString TerminalListPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/TERMINAL.TXT");
}

// ---- TTerminalSession -------------------------------------------------------------------------

namespace
{
// Flushed at once so that a log cut short by a crash, a kill or a power cut still holds
// everything received before it. Empty when the bytes are in the file, else why not.
QString WriteLog(QFile &log, const QByteArray &bytes)
{
    // A short write or a failed flush returns the device's error text; otherwise the answer of
    // RemovedWhileOpen is passed on.
    if (log.write(bytes) != bytes.size() || !log.flush())
        return log.errorString();
    return RemovedWhileOpen(log);
}

// Hex output has no line break of its own: in one paragraph every append would lay out all that
// came before. The screen starts a new line every HexBytesPerLine bytes, counting what its last
// line holds already.
QString HexScreenLines(const QString &hex, qsizetype lastLineLength)
{
    // Three characters per byte: were HexBytesPerLine 16, a line would hold 48 characters.
    const qsizetype width = TTerminalForm::HexBytesPerLine * 3;
    QString out;
    // Room for the text plus one break per full line and one more.
    out.reserve(hex.size() + hex.size() / width + 1);
    // Counting from the screen's last line lets a line that an earlier chunk left half full be
    // filled before a break.
    qsizetype column = lastLineLength;
    for (qsizetype i = 0; i < hex.size(); ++i) {
        // Each byte is two digits and a blank; a line breaks between bytes only.
        if (i % 3 == 0 && column >= width) {
            // Example at 2 bytes a line (width 6) with a last line of 3 characters: "0A 0B 0C "
            // becomes "0A \n0B 0C ", one byte filling the old line before the break.
            out += QLatin1Char('\n');
            column = 0;
        }
        out += hex[i];
        ++column;
    }
    return out;
}
} // namespace

// A new session starts from the built-in items; LoadList adds the user's lines after them.
TTerminalSession::TTerminalSession() : TransmitList(BuiltInTransmitItems()) {}

TTerminalSession::~TTerminalSession() = default;

TTerminalSession::TShown TTerminalSession::Receive(QByteArrayView bytes)
{
    TShown shown;
    // In mini-debug mode the bytes go only to the debug decoder: no counters, byte column or log.
    if (MiniDebug) {
        shown.Screen = FDebug.Feed(bytes);
        return shown;
    }
    Counters.Count(bytes);
    shown.Screen = TerminalScreenText(bytes, HexOutput);
    shown.Column = TerminalByteColumn(bytes, Column);
    if (FLog && !shown.Screen.isEmpty()) {
        // The screen text holds one character per received byte (TerminalScreenText), so
        // Latin-1 gives the line's bytes back as they came; the log's own lines use the same.
        const QByteArray text = shown.Screen.toLatin1();
        // The latest write error is kept, not shown, and reported when logging stops; a later good
        // write does not clear it.
        if (const QString failed = WriteLog(*FLog, text); !failed.isEmpty())
            FLogError = failed;
    }
    return shown;
}

TTerminalSession::TSent TTerminalSession::Send(const QString &text, QString *sentLine,
                                               QString *shown)
{
    // The text's place in the transmit list, matched ignoring case, or -1 when absent;
    // PlanTransmit gets it with the ending and the polynomial.
    int index = -1;
    for (int i = 0; i < TransmitList.size(); ++i)
        if (TransmitList[i].compare(text, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    const TTransmitPlan plan = PlanTransmit(text, index, Ending, Polynomial);
    using K = TTransmitPlan::TKind;
    switch (plan.Kind) {
    case K::Nothing:
        return TSent::Nothing;
    case K::MiniDebugOn:
    case K::MiniDebugOff:
        // These plans only switch mini-debug mode; nothing goes to the port.
        MiniDebug = plan.Kind == K::MiniDebugOn;
        return TSent::Nothing;
    case K::EscapeError:
        return TSent::EscapeError;
    case K::ToGPS: {
        // Asked only when a callback is set; without one the first engine is used.
        const bool second = AskSecondEngine && AskSecondEngine();
        const std::optional<QString> answer =
            SendToGPS ? SendToGPS(plan.Text, second) : std::nullopt;
        // No answer, or no SendToGPS at all, counts as a failed send.
        if (!answer)
            return TSent::PortFailed;
        // The sent side shows the text without surrounding blanks, tagged <GPS>; the answer goes
        // to the received screen.
        if (sentLine)
            *sentLine = QStringLiteral("<GPS>") + plan.Text.trimmed();
        if (shown)
            *shown = QStringLiteral("\r\n<GPS>") + *answer;
        return TSent::Sent;
    }
    case K::ToPort:
        // Without a SendBytes callback nothing can go out, which is a port failure too; LinesSent
        // counts port sends only, not GPS ones.
        if (!SendBytes || !SendBytes(plan.Bytes))
            return TSent::PortFailed;
        ++LinesSent;
        if (sentLine)
            *sentLine = text;
        return TSent::Sent;
    }
    return TSent::Nothing;
}

bool TTerminalSession::AddToList(const QString &text)
{
    // An exact, case-sensitive match, unlike the lookup in Send: "abc" and "ABC" can both be
    // listed. Empty text is never added.
    if (text.isEmpty() || TransmitList.contains(text))
        return false;
    TransmitList << text;
    return true;
}

void TTerminalSession::LoadList(const QString &path)
{
    // A list of commands typed by hand: a megabyte is far more than any.
    const TFileBytes read = ReadFileBounded(path, 1024 * 1024);
    if (!read.Ok()) {
        // A missing file is an ordinary first run and leaves no mark; any other failure is
        // remembered, and SaveList then refuses to write.
        if (!read.Missing()) {
            FListUnread = read.Message(path);
            qCWarning(lcTerminal).noquote() << "transmit list not read:" << FListUnread;
        }
        return;
    }
    FListUnread.clear();
    // Lines may end in CRLF, as SaveList writes them, or in LF; blank lines and lines already
    // listed, built-ins included, are skipped.
    for (QString line : QString::fromUtf8(read.Bytes).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty() && !TransmitList.contains(line))
            TransmitList << line;
    }
}

bool TTerminalSession::SaveList(const QString &path, QString *error) const
{
    // A list whose file could not be read holds only part of what the user has: written back,
    // it would take the rest of their lines with it.
    if (!FListUnread.isEmpty()) {
        if (error)
            *error = FListUnread;
        return false;
    }
    // The folder is made first, as the application data folder need not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    TSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // Every line ends in CRLF, the last one included, so LoadList reads no blank line at the end.
    const QByteArray bytes =
        (TransmitList.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    f.write(bytes);
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool TTerminalSession::StartLog(const QString &path, const QString &startLabel, QString *error)
{
    // WriteOnly with Truncate empties an existing file; Log_ItemClick asks before such a path gets
    // here.
    auto file = std::make_unique<QFile>(path);
    const QByteArray first = TerminalLogStart(startLabel, Clock()).toLatin1();
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file->errorString();
        return false;
    }
    // On any failure here the unique_ptr closes and frees the file, and the session's FLog is left
    // as it was.
    if (const QString failed = WriteLog(*file, first); !failed.isEmpty()) {
        if (error)
            *error = failed;
        return false;
    }
    // Only now does the session take the file; an error kept from an earlier log is forgotten.
    FLog = std::move(file);
    FLogError.clear();
    return true;
}

bool TTerminalSession::StopLog(const QString &endLabel, QString *error)
{
    // Not logging counts as stopped without error.
    if (!FLog)
        return true;
    const QByteArray last = TerminalLogEnd(endLabel, Clock()).toLatin1();
    // The first error wins: one kept while receiving is reported in place of the end line's.
    if (const QString failed = WriteLog(*FLog, last); !failed.isEmpty() && FLogError.isEmpty())
        FLogError = failed;
    const bool ok = FLogError.isEmpty();
    if (!ok && error)
        *error = FLogError;
    // The file is closed and the error cleared whether or not the log was written whole, so
    // logging ends here in every case.
    FLog.reset();
    FLogError.clear();
    return ok;
}

// ---- TTerminalForm ----------------------------------------------------------------------------

TTerminalForm::TTerminalForm(TShell *shell, TTerminalHost host, QWidget *parent)
    : QWidget(parent, Qt::Window), FShell(shell), FHost(std::move(host))
{
    setObjectName(QStringLiteral("TerminalForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TerminalText("Caption"));
    // The .txt filter alone adds no extension: "run1" becomes "run1.txt" while "run1.log" stays.
    // DontConfirmOverwrite because Log_ItemClick asks itself, after the extension is added.
    ChooseLogFile = [this] {
        const QString name =
            QFileDialog::getSaveFileName(this, QString(), QStringLiteral("terminal.txt"),
                                         TerminalText("IDS_TEXTFILTER") + QStringLiteral(";;"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
        if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
            return name;
        return name + QStringLiteral(".txt");
    };
    // The session sends through the host's callbacks, copied once here.
    FSession.Polynomial = FHost.Polynomial;
    FSession.SendBytes = FHost.SendBytes;
    FSession.SendToGPS = FHost.SendToGPS;
    FSession.AskSecondEngine = FHost.AskSecondEngine;

    // Received side.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(QFont(QStringLiteral("Monospace")));
    // Both received panes keep at most MemoLines lines, dropping the oldest.
    Memo1->setMaximumBlockCount(MemoLines);
    Char_Memo = new QPlainTextEdit(this);
    Char_Memo->setObjectName(QStringLiteral("Char_Memo"));
    Char_Memo->setReadOnly(true);
    Char_Memo->setFixedWidth(90);
    Char_Memo->setMaximumBlockCount(MemoLines);
    auto *output = new QGroupBox(this);
    Ascii_Radio = new QRadioButton(TerminalText("Ascii"), output);
    Hex_Radio = new QRadioButton(TerminalText("Hex"), output);
    Ascii_Radio->setChecked(true);
    auto *outputLayout = new QVBoxLayout(output);
    outputLayout->addWidget(Ascii_Radio);
    outputLayout->addWidget(Hex_Radio);
    connect(Hex_Radio, &QRadioButton::toggled, this,
            [this](bool hex) { FSession.HexOutput = hex; });
    auto *column = new QGroupBox(this);
    auto *columnLayout = new QVBoxLayout(column);
    const char *columnNames[] = {"None", "Hex", "Dec", "Binary"};
    for (int i = 0; i < 4; ++i) {
        ColumnRadios[i] = new QRadioButton(TerminalText(columnNames[i]), column);
        columnLayout->addWidget(ColumnRadios[i]);
        connect(ColumnRadios[i], &QRadioButton::clicked, this, [this, i] {
            // The radios run in TByteColumn's order (None, Hex, Dec, Binary); a new choice clears
            // the column so that it never mixes two formats.
            FSession.Column = TByteColumn(i);
            Char_Memo->clear();
        });
    }
    ColumnRadios[0]->setChecked(true);
    // A round label as a LED: dark grey when idle, green while ReceiveTerminalData handles a
    // chunk.
    Comms_LED = new QLabel(this);
    Comms_LED->setFixedSize(14, 14);
    Comms_LED->setStyleSheet(QStringLiteral("background: #404040; border-radius: 7px;"));
    Counter_CheckBox = new QCheckBox(TerminalText("Counter_CheckBox"), this);
    connect(Counter_CheckBox, &QCheckBox::toggled, this,
            [this](bool on) { FSession.Counters.Enabled = on; });
    Char_Label = new QLabel(QStringLiteral("0"), this);
    SpecialChar_Label = new QLabel(QStringLiteral("0"), this);
    SpecialChar_Edit = new QSpinBox(this);
    SpecialChar_Edit->setRange(0, 255);
    // 13 by default, the carriage return the tooltip names.
    SpecialChar_Edit->setValue(13);
    SpecialChar_Edit->setToolTip(TerminalText("IDS_SPECIALHINT"));
    connect(SpecialChar_Edit, &QSpinBox::valueChanged, this,
            [this](int value) { FSession.Counters.SpecialByte = uint8_t(value); });
    Button1 = new QPushButton(TerminalText("Button1"), this);
    connect(Button1, &QPushButton::clicked, this, [this] {
        FSession.Counters.Reset();
        ShowCounters();
    });
    auto *right = new QGridLayout;
    right->addWidget(output, 0, 0, 1, 2);
    right->addWidget(column, 1, 0, 1, 2);
    right->addWidget(Comms_LED, 2, 0);
    right->addWidget(Counter_CheckBox, 3, 0, 1, 2);
    right->addWidget(new QLabel(TerminalText("IDS_TOTAL"), this), 4, 0);
    right->addWidget(Char_Label, 4, 1);
    right->addWidget(new QLabel(TerminalText("IDS_COUNTER"), this), 5, 0);
    right->addWidget(SpecialChar_Label, 5, 1);
    right->addWidget(SpecialChar_Edit, 6, 0);
    right->addWidget(Button1, 7, 0, 1, 2);
    right->setRowStretch(8, 1);
    auto *upper = new QWidget(this);
    auto *upperLayout = new QHBoxLayout(upper);
    upperLayout->addWidget(Memo1, 1);
    upperLayout->addWidget(Char_Memo);
    upperLayout->addLayout(right);

    // Sending side.
    Transmit_Edit = new QComboBox(this);
    Transmit_Edit->setObjectName(QStringLiteral("Transmit_Edit"));
    Transmit_Edit->setEditable(true);
    // NoInsert: typed texts join the list only through Add to List, where the session rejects
    // duplicates.
    Transmit_Edit->setInsertPolicy(QComboBox::NoInsert);
    Send_Transmit = new QPushButton(TerminalText("Send_Transmit"), this);
    Clear_Transmit = new QPushButton(TerminalText("Clear_Transmit"), this);
    SaveTxText_Btn = new QPushButton(TerminalText("SaveTxText_Btn"), this);
    connect(Send_Transmit, &QPushButton::clicked, this, &TTerminalForm::Send_TransmitClick);
    connect(Transmit_Edit->lineEdit(), &QLineEdit::returnPressed, this,
            &TTerminalForm::Send_TransmitClick);
    // Choosing an item from the list sends it, as Return and the Send button do.
    connect(Transmit_Edit, &QComboBox::activated, this, [this] { Send_TransmitClick(); });
    connect(Clear_Transmit, &QPushButton::clicked, this, [this] {
        Transmit_Memo->clear();
        // Clearing the sent lines also restarts their count.
        FSession.LinesSent = 0;
        TxCount->setText(QStringLiteral("0"));
    });
    connect(SaveTxText_Btn, &QPushButton::clicked, this, [this] {
        // The combo gains the item only when the session took it, so it never shows a duplicate or
        // an empty line.
        if (FSession.AddToList(Transmit_Edit->currentText()))
            Transmit_Edit->addItem(Transmit_Edit->currentText());
    });
    auto *endings = new QGroupBox(this);
    auto *endingsLayout = new QHBoxLayout(endings);
    const char *endingNames[] = {"IDS_NOENDING", "IDS_CR", "IDS_LF", "IDS_CRLF"};
    // The radios run in TLineEnding's order: none, CR, LF, CRLF.
    for (int i = 0; i < 4; ++i) {
        EndingRadios[i] = new QRadioButton(TerminalText(endingNames[i]), endings);
        endingsLayout->addWidget(EndingRadios[i]);
        connect(EndingRadios[i], &QRadioButton::clicked, this, &TTerminalForm::SetEnding);
    }
    EndingRadios[0]->setChecked(true);
    CheckBox1 = new QCheckBox(TerminalText("CheckBox1"), this);
    CheckBox2 = new QCheckBox(TerminalText("CheckBox2"), this);
    connect(CheckBox1, &QCheckBox::clicked, this, &TTerminalForm::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TTerminalForm::CheckBox2Click);
    Repeat_Edit = new QSpinBox(this);
    Repeat_Edit->setRange(0, 1000000);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    // 13 steps, 0 to 12; TransmitPeriodMs turns each into the timer's period, shown beside the
    // slider in milliseconds.
    TrackBar1->setRange(0, 12);
    Label1 = new QLabel(this);
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int position) {
        Timer1.setInterval(TransmitPeriodMs(position));
        Label1->setText(QString::number(Timer1.interval()) + QStringLiteral("ms"));
    });
    Timer1.setInterval(TransmitPeriodMs(0));
    Label1->setText(QString::number(Timer1.interval()) + QStringLiteral("ms"));
    connect(&Timer1, &QTimer::timeout, this, &TTerminalForm::Timer1Timer);
    TxCount = new QLabel(QStringLiteral("0"), this);
    // Hidden: it only keeps the count of lines sent.
    TxCount->hide();
    Transmit_Memo = new QPlainTextEdit(this);
    Transmit_Memo->setReadOnly(true);
    Transmit_Memo->setMaximumBlockCount(MemoLines);
    auto *lower = new QWidget(this);
    auto *lowerLayout = new QGridLayout(lower);
    lowerLayout->addWidget(Transmit_Edit, 0, 0, 1, 3);
    lowerLayout->addWidget(Send_Transmit, 0, 3);
    lowerLayout->addWidget(Clear_Transmit, 0, 4);
    lowerLayout->addWidget(SaveTxText_Btn, 0, 5);
    lowerLayout->addWidget(endings, 1, 0, 1, 3);
    lowerLayout->addWidget(CheckBox1, 1, 3);
    lowerLayout->addWidget(CheckBox2, 1, 4);
    lowerLayout->addWidget(Repeat_Edit, 1, 5);
    lowerLayout->addWidget(new QLabel(TerminalText("IDS_DELAY"), this), 2, 0);
    lowerLayout->addWidget(Label1, 2, 1);
    lowerLayout->addWidget(TrackBar1, 2, 2, 1, 4);
    lowerLayout->addWidget(Transmit_Memo, 3, 0, 1, 6);

    // The navigator menu.
    Terminal_Menu = new QMenu(TerminalText("Terminal_Menu"), this);
    Terminal_Menu->setObjectName(QStringLiteral("Terminal_Menu"));
    // A disabled first item serves as the menu's title.
    Terminal_Menu->addAction(TerminalText("Terminal_Menu"))->setEnabled(false);
    Connect_Item = Terminal_Menu->addAction(TerminalText("IDS_CONNECT"));
    Clear_Item = Terminal_Menu->addAction(TerminalText("Clear_Item"));
    Log_Item = Terminal_Menu->addAction(TerminalText("IDS_LOGSERIAL"));
    Log_Item->setCheckable(true);
    TBItem2 = Terminal_Menu->addAction(TerminalText("TBItem2"));
    Close_Item = Terminal_Menu->addAction(TerminalText("Close_Item"));
    connect(Connect_Item, &QAction::triggered, this, &TTerminalForm::Connect_ItemClick);
    connect(Clear_Item, &QAction::triggered, this, [this] {
        Memo1->clear();
        Char_Memo->clear();
    });
    connect(Log_Item, &QAction::triggered, this, &TTerminalForm::Log_ItemClick);
    connect(TBItem2, &QAction::triggered, this, &TTerminalForm::TBItem2Click);
    connect(Close_Item, &QAction::triggered, this, &QWidget::close);
    auto *bar = new QMenuBar(this);
    bar->addMenu(Terminal_Menu);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(upper);
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(splitter);

    // The terminal takes the port from the stream, and may run it at another rate.
    if (FHost.Blocking)
        FHost.Blocking(true);
    // The port may run at the terminal's own rates while it is open; closing and the destructor
    // switch back.
    if (FHost.BaudRates)
        FHost.BaudRates(true);
    // From here on the host calls ReceiveTerminalData when input arrives; closing and the
    // destructor set this back to null.
    if (FHost.TakeInput)
        FHost.TakeInput([this] { ReceiveTerminalData(); });
    if (FHost.ReadAll)
        FHost.ReadAll(); // what the stream left unread is not the terminal's
    // The menu item and the main window's status show whether the port is open now.
    UpdatePortState();
    // With no path the list holds the built-in items only, and closing saves nothing.
    if (!FHost.ListPath.isEmpty())
        FSession.LoadList(FHost.ListPath);
    Transmit_Edit->addItems(FSession.TransmitList);
    // The edit starts empty although the list was filled.
    Transmit_Edit->setCurrentText(QString());
    if (FShell) {
        FShell->LinkLargeButtons(Terminal_Menu, 12);
        FShell->AttachSnapping(this);
        // Placed just below the main window, as wide as it and 480 high.
        if (QWidget *main = FShell->MainWidget())
            setGeometry(main->x(), main->frameGeometry().bottom() + 1, main->width(), 480);
    }
}

TTerminalForm::~TTerminalForm()
{
    if (!FClosed) {
        // Freed without a close (the program's end): the port still goes back to the stream.
        if (FHost.BaudRates)
            FHost.BaudRates(false);
        if (FHost.TakeInput)
            FHost.TakeInput(nullptr);
        if (FHost.Blocking)
            FHost.Blocking(false);
    }
    // The chart is made without a parent, so the form deletes it itself.
    delete FChart;
}

void TTerminalForm::ReceiveTerminalData()
{
    // Without ReadAll nothing can be read; an empty read changes nothing, not even the LED.
    if (!FHost.ReadAll)
        return;
    const QByteArray bytes = FHost.ReadAll();
    if (bytes.isEmpty())
        return;
    Comms_LED->setStyleSheet(QStringLiteral("background: #20E020; border-radius: 7px;"));
    const TTerminalSession::TShown shown = FSession.Receive(bytes);
    if (!shown.Column.isEmpty()) {
        Char_Memo->moveCursor(QTextCursor::End);
        Char_Memo->insertPlainText(shown.Column);
        Char_Memo->verticalScrollBar()->setValue(Char_Memo->verticalScrollBar()->maximum());
    }
    if (!shown.Screen.isEmpty()) {
        Memo1->moveCursor(QTextCursor::End);
        // Hex text is cut into lines by HexScreenLines; other text loses its CRs, so a CRLF gives
        // one break and a lone LF still breaks.
        if (FSession.HexOutput && !FSession.MiniDebug)
            Memo1->insertPlainText(
                HexScreenLines(shown.Screen, Memo1->document()->lastBlock().text().size()));
        else
            Memo1->insertPlainText(QString(shown.Screen).remove(QLatin1Char('\r')));
    }
    // Dark again before returning, so the LED is green only within this call.
    Comms_LED->setStyleSheet(QStringLiteral("background: #404040; border-radius: 7px;"));
    ShowCounters();
}

void TTerminalForm::ShowCounters()
{
    Char_Label->setText(QString::number(FSession.Counters.Total));
    SpecialChar_Label->setText(QString::number(FSession.Counters.Special));
}

void TTerminalForm::SetEnding()
{
    // The index of the checked radio is the ending.
    for (int i = 0; i < 4; ++i)
        if (EndingRadios[i]->isChecked())
            FSession.Ending = TLineEnding(i);
}

void TTerminalForm::Send_TransmitClick()
{
    const QString text = Transmit_Edit->currentText();
    QString sentLine, shown;
    switch (FSession.Send(text, &sentLine, &shown)) {
    case TTerminalSession::TSent::EscapeError:
        // A timed send stops rather than repeat the message every tick.
        FSchedule = {};
        CheckBox1->setChecked(false);
        CheckBox2->setChecked(false);
        Timer1.stop();
        Notifier().ShowInfo(TerminalText("IDS_TXTERROR"));
        return;
    // A port failure stops timed sending the same way.
    case TTerminalSession::TSent::PortFailed:
        FSchedule = {};
        CheckBox1->setChecked(false);
        CheckBox2->setChecked(false);
        Timer1.stop();
        Notifier().ShowError(TerminalText("IDS_SENDFAILED"));
        return;
    case TTerminalSession::TSent::Nothing:
        return;
    case TTerminalSession::TSent::Sent:
        break;
    }
    // A GPS answer goes to the received screen with its CRs removed.
    Transmit_Memo->appendPlainText(sentLine);
    if (!shown.isEmpty()) {
        Memo1->moveCursor(QTextCursor::End);
        Memo1->insertPlainText(QString(shown).remove(QLatin1Char('\r')));
    }
    TxCount->setText(QString::number(FSession.LinesSent));
}

void TTerminalForm::CheckBox1Click(bool on)
{
    // Periodic and repeated sending exclude each other: ticking one unticks the other.
    FSchedule.SetPeriodic(on);
    if (on)
        CheckBox2->setChecked(false);
    // Timer1 runs exactly while the schedule says it is running.
    FSchedule.Running() ? Timer1.start() : Timer1.stop();
}

void TTerminalForm::CheckBox2Click(bool on)
{
    if (on) {
        CheckBox1->setChecked(false);
        FSchedule.SetPeriodic(false);
        // A count the schedule refuses unticks the box again.
        if (!FSchedule.SetRepeat(Repeat_Edit->value()))
            CheckBox2->setChecked(false);
    } else {
        FSchedule.StopRepeat();
    }
    FSchedule.Running() ? Timer1.start() : Timer1.stop();
}

void TTerminalForm::Timer1Timer()
{
    // A tick the schedule refuses stops the timer without sending; otherwise the line is sent and,
    // once repeating has run out, the timer and its box stop.
    if (!FSchedule.Tick()) {
        Timer1.stop();
        return;
    }
    Send_TransmitClick();
    if (!FSchedule.Running()) {
        Timer1.stop();
        CheckBox2->setChecked(false);
    }
}

void TTerminalForm::Log_ItemClick()
{
    QString error;
    // The same item starts and stops logging; Logging tells which.
    if (FSession.Logging()) {
        if (!FSession.StopLog(TerminalText("IDS_LOGEND"), &error))
            Notifier().ShowError(TerminalText("IDS_CANTWRITE") + QLatin1Char(' ') + error);
        Log_Item->setText(TerminalText("IDS_LOGSERIAL"));
        Log_Item->setChecked(false);
        return;
    }
    // Triggering a checkable action has ticked it already, so it stays unticked until a log is
    // truly running.
    Log_Item->setChecked(false);
    const QString path = ChooseLogFile ? ChooseLogFile() : QString();
    if (path.isEmpty())
        return;
    // An existing file is replaced only after a Yes; No is the default answer.
    if (QFileInfo::exists(path) &&
        Notifier().Ask(QFileInfo(path).fileName() + QLatin1Char(' ') +
                           TerminalText("IDS_FILEEXISTS") + QLatin1Char('\n') +
                           TerminalText("IDS_REPLACEQUERY"),
                       TQuestionButtons::YesNo, TAnswer::No) != TAnswer::Yes)
        return;
    if (!FSession.StartLog(path, TerminalText("IDS_LOGSTART"), &error)) {
        Notifier().ShowError(TerminalText("IDS_CANTCREATE") + QLatin1Char(' ') + path +
                             QStringLiteral(" (") + error + QLatin1Char(')'));
        return;
    }
    Log_Item->setText(TerminalText("IDS_STOPLOG"));
    Log_Item->setChecked(true);
}

void TTerminalForm::Connect_ItemClick()
{
    // Nothing happens until a port is chosen.
    if (!FHost.PortChosen || !FHost.PortChosen()) {
        Notifier().ShowInfo(TerminalText("IDS_SELECTCOMPORT"));
        return;
    }
    // Toggles the port; the result shows through UpdatePortState, not through OpenPort's return
    // value.
    if (FHost.PortOpen && FHost.PortOpen()) {
        if (FHost.ClosePort)
            FHost.ClosePort();
    } else if (FHost.OpenPort) {
        FHost.OpenPort();
    }
    UpdatePortState();
}

void TTerminalForm::UpdatePortState()
{
    // Without PortOpen the port counts as closed.
    const bool open = FHost.PortOpen && FHost.PortOpen();
    Connect_Item->setText(TerminalText(open ? "IDS_DISCONNECT" : "IDS_CONNECT"));
    if (FHost.ShowStatus)
        FHost.ShowStatus(TerminalText(open ? "IDS_CONNECTED" : "IDS_NOTCONNECTED"),
                         open ? QColor(0, 128, 0) : QColor(255, 0, 0));
}

void TTerminalForm::TBItem2Click()
{
    // One chart at a time: later clicks only show and raise it. It opens at the form's right edge,
    // level with its top.
    if (!FChart) {
        FChart = new TAsciiChart(nullptr);
        FChart->setAttribute(Qt::WA_DeleteOnClose);
        const QRect frame = frameGeometry();
        FChart->move(frame.right() - FChart->sizeHint().width(), geometry().top());
    }
    FChart->show();
    FChart->raise();
}

void TTerminalForm::closeEvent(QCloseEvent *event)
{
    // Timed sending stops, and a running log ends through the same menu handler, so a write error
    // is still shown.
    Timer1.stop();
    if (FSession.Logging())
        Log_ItemClick();
    if (FChart)
        FChart->close();
    // The stream is read at the logger's rate only.
    if (FHost.BaudRates)
        FHost.BaudRates(false);
    if (FHost.TakeInput)
        FHost.TakeInput(nullptr);
    // A chosen port left closed is reopened for the stream; if that fails only a warning is shown
    // and closing goes on.
    if (FHost.PortChosen && FHost.PortChosen() && FHost.PortOpen && !FHost.PortOpen() &&
        FHost.OpenPort && !FHost.OpenPort())
        Notifier().ShowWarning(TerminalText("IDS_NOTAVAILABLE"));
    if (FHost.ShowStatus)
        FHost.ShowStatus(TerminalText("IDS_NOCOMMS"), QColor(255, 0, 0));
    // The port is handed back, so the destructor does not do it again.
    FClosed = true;
    if (FHost.Blocking)
        FHost.Blocking(false);
    QString error;
    // The list is saved on each close; SaveList refuses when the file could not be read at the
    // start.
    if (!FHost.ListPath.isEmpty() && !FSession.SaveList(FHost.ListPath, &error))
        Notifier().ShowError(TerminalText("IDS_CANTSAVELIST") + QLatin1Char(' ') + error);
    if (FShell)
        FShell->LinkActiveWindowNavigator();
    event->accept();
}

void TTerminalForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::ControlModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AskSecondGPSEngine(QWidget *parent)
{
    // Modal; true when GPS 2 was picked. Closing without OK still returns the radio's state, GPS 1
    // unless changed.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("GPSEngineSelect"));
    dialog.setWindowTitle(TerminalText("IDS_SELECTENGINE"));
    auto *group = new QGroupBox(TerminalText("IDS_GPSENGINE"), &dialog);
    auto *first = new QRadioButton(TerminalText("IDS_GPS1"), group);
    auto *second = new QRadioButton(TerminalText("IDS_GPS2"), group);
    first->setChecked(true);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(first);
    groupLayout->addWidget(second);
    auto *ok = new QPushButton(TerminalText("IDS_OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(group);
    layout->addWidget(ok);
    dialog.exec();
    return second->isChecked();
}

// ---- TAsciiChart ------------------------------------------------------------------------------

TAsciiChart::TAsciiChart(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ASCII"));
    setWindowTitle(TerminalText("AsciiCaption"));
    // 9 rows by 17 columns: one header row and column plus 8 rows of 16 codes, 0 to 127.
    auto *grid = new QTableWidget(9, 17, this);
    grid->setObjectName(QStringLiteral("Grid"));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont bold = font();
    bold.setBold(true);
    for (int c = 0; c < 17; ++c)
        grid->setColumnWidth(c, 34);
    for (int r = 0; r < 9; ++r)
        grid->setRowHeight(r, 22);
    auto header = [&](int row, int col, const QString &text) {
        auto *item = new QTableWidgetItem(text);
        item->setFont(bold);
        item->setTextAlignment(Qt::AlignCenter);
        grid->setItem(row, col, item);
    };
    for (int c = 1; c < 17; ++c)
        header(0, c, QString::number(c - 1, 16).toUpper());
    for (int r = 1; r < 9; ++r) {
        header(r, 0, QString::number(r - 1));
        for (int c = 1; c < 17; ++c) {
            const TAsciiCell cell = AsciiChartCell((r - 1) * 16 + (c - 1));
            auto *item = new QTableWidgetItem(cell.Text);
            item->setTextAlignment(Qt::AlignCenter);
            item->setBackground(QColor::fromRgb(cell.Colour));
            grid->setItem(r, c, item);
        }
    }
    // Sized to the cells: 17 × 34 + 2 by 9 × 22 + 2, i.e. 580 by 200.
    grid->setFixedSize(17 * 34 + 2, 9 * 22 + 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    // The grid takes no clicks, so the right click reaches the window.
    grid->setContextMenuPolicy(Qt::NoContextMenu);
    grid->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TAsciiChart::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click anywhere lists the control codes' names, one per line.
    event->accept();
    Notifier().ShowInfo(AsciiControlNames().join(QLatin1Char('\n')));
}

void TAsciiChart::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+F4 closes the chart only, not the terminal.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::ControlModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
