/*
 * Composes the logger summary. GatherSummaryFacts copies the logger's identity, its log and GPS
 * settings, the module rows, the program's versions and the PC's facts into one TSummaryFacts, and
 * ReadLoggerSummaryFacts wraps it in a set-up read that it also ends. BuildLoggerSummary turns
 * those facts into captioned label and value sections in the interface language, using
 * SummaryLogRate and SummarySerialRate to turn stored codes into rates. SummaryText and
 * SummaryMailUrl lay the same sections out as padded lines, one for printing and one as a
 * percent-encoded mailto body. FileSummaryMailUrl does the same for the plain lines of a file
 * summary.
 */
#include "config/exports/LoggerSummary.h"

#include "config/exports/SystemFacts.h"
#include "core/model/GlobalVariables.h"
#include "core/model/HardwareTypes.h"
#include "link/CommandLayer.h"
#include "link/LiveValues.h"
#include "link/SerialPort.h"
#include "platform/NumberFormat.h"
#include "platform/Translations.h"
#include "seams/SetupSeams.h"
#include "setup/LoggerSetup.h"
#include "setup/SetupModel.h"
#include "setup/SetupTransfers.h"

#include <QUrl>

namespace
{
// Each row holds an identifier and then its text in four languages. Lookups match the identifier
// by its exact spelling, so "ISD_MEMFREE" here and in BuildLoggerSummary must stay identical.
const TTranslationEntry kSummaryTexts[] = {
    {"IDS_CAPTION", "DAXO Summary", "Résumé DAXO", "DAXO-Übersicht", "Riepilogo DAXO"},
    {"IDS_SECTION1", "DAxo Settings", "Réglages DAxo", "DAxo-Einstellungen", "Impostazioni DAxo"},
    {"IDS_SECTION2", "Halvern Modules", "Modules Halvern", "Halvern-Module", "Moduli Halvern"},
    {"IDS_SECTION3", "Software Version", "Version du logiciel", "Softwareversion",
     "Versione software"},
    {"IDS_SECTION4", "Computer Details", "Détails de l'ordinateur", "Computerdetails",
     "Dettagli computer"},
    {"IDS_QORBOX_SUMMARAY", "QOR Box Summary", "Résumé QOR Box", "QOR-Box-Übersicht",
     "Riepilogo QOR Box"},
    {"IDS_QORBOXSETTINGS", "QOR Box Settings", "Réglages QOR Box", "QOR-Box-Einstellungen",
     "Impostazioni QOR Box"},
    {"IDS_NESKMODULES", "NESK Modules", "Modules NESK", "NESK-Module", "Moduli NESK"},
    {"IDS_VERSION", "Version", "Version", "Version", "Versione"},
    {"IDS_REVISION", "Revision", "Révision", "Revision", "Revisione"},
    {"IDS_SERIALNUMBER", "Serial number", "Numéro de série", "Seriennummer", "Numero di serie"},
    {"IDS_HARDWARE_REVISION", "Hardware Revision", "Révision matérielle", "Hardware-Revision",
     "Revisione hardware"},
    {"IDS_LOGRATE", "Log Rate", "Fréquence d'enregistrement", "Aufzeichnungsrate",
     "Frequenza di registrazione"},
    {"IDS_LOGCONDITIONS", "Log Conditions", "Conditions d'enregistrement",
     "Aufzeichnungsbedingungen", "Condizioni di registrazione"},
    {"IDS_LOGCONTINUOUS", "Log continuously", "Enregistrement continu", "Ständig aufzeichnen",
     "Registrazione continua"},
    {"IDS_LOGADVANCED", "Advanced log options", "Options avancées", "Erweiterte Optionen",
     "Opzioni avanzate"},
    {"IDS_LOGWHENMOVING", "Log only when moving", "Seulement en mouvement", "Nur bei Bewegung",
     "Solo in movimento"},
    {"ISD_MEMFREE", "Memory Free", "Mémoire libre", "Freier Speicher", "Memoria libera"},
    {"IDS_KALMANFILTER", "Kalman Filter", "Filtre de Kalman", "Kalman-Filter", "Filtro di Kalman"},
    {"IDS_GPSVERSION", "GPS Version", "Version GPS", "GPS-Version", "Versione GPS"},
    {"IDS_GPSOPTIMISATION", "GPS Optimisation", "Optimisation GPS", "GPS-Optimierung",
     "Ottimizzazione GPS"},
    {"IDS_LOWDYNAMICS", "Low Dynamics", "Faible dynamique", "Niedrige Dynamik", "Bassa dinamica"},
    {"IDS_HIGHDYNAMICS", "High Dynamics", "Haute dynamique", "Hohe Dynamik", "Alta dinamica"},
    {"IDS_NORMAL", "Normal", "Normal", "Normal", "Normale"},
    {"IDS_SERIALOUTPUT", "Serial Output", "Sortie série", "Serieller Ausgang", "Uscita seriale"},
    {"IDS_NONEFOUND", "None Found", "Aucun trouvé", "Keine gefunden", "Nessuno trovato"},
    {"IDS_FIRMWAREREVISION", "Firmware Revision", "Révision du firmware", "Firmware-Revision",
     "Revisione firmware"},
    {"IDS_SOFTWAREVERSION", "Software Version", "Version du logiciel", "Softwareversion",
     "Versione software"},
    {"IDS_SETUP", "DAXO Set-Up", "Configuration DAXO", "DAXO-Einrichtung", "Configurazione DAXO"},
    {"IDS_QORBOX_SETUP", "QOR Box Set-Up", "Configuration QOR Box", "QOR-Box-Einrichtung",
     "Configurazione QOR Box"},
    {"IDS_SUMMARY", "Summary", "Résumé", "Übersicht", "Riepilogo"},
    {"IDS_LIVEDATA", "Live Data", "Données en direct", "Live-Daten", "Dati in tempo reale"},
    {"IDS_REALTIMEPLOT", "Real Time Plot", "Tracé en temps réel", "Echtzeitdiagramm",
     "Grafico in tempo reale"},
    {"IDS_TERMINAL", "Terminal", "Terminal", "Terminal", "Terminale"},
    {"IDS_REPORTGENERATOR", "Report Generator", "Générateur de rapports", "Berichtsgenerator",
     "Generatore di report"},
    {"IDS_GRAPHMODULE", "Graph Module", "Module graphique", "Grafikmodul", "Modulo grafico"},
    {"IDS_CONFIG", "Config", "Configuration", "Konfiguration", "Configurazione"},
    {"IDS_DISKLOGGING", "Disk Logging", "Enregistrement disque", "Datenträgeraufzeichnung",
     "Registrazione su disco"},
    {"IDS_OPERATINGSYSTEM", "Operating System", "Système d'exploitation", "Betriebssystem",
     "Sistema operativo"},
    {"IDS_PROCESSORTYPE", "Processor Type", "Type de processeur", "Prozessortyp",
     "Tipo di processore"},
    {"IDS_PROCESSORSPEED", "Processor Speed (Approx)", "Vitesse du processeur (approx.)",
     "Prozessortakt (ca.)", "Velocità del processore (circa)"},
    {"IDS_AVAILABLEMEMORY", "Available Memory", "Mémoire disponible", "Verfügbarer Speicher",
     "Memoria disponibile"},
    {"IDS_TOTALMEMORY", "Total Memory", "Mémoire totale", "Gesamtspeicher", "Memoria totale"},
    {"IDS_EMAIL", "email", "e-mail", "E-Mail", "e-mail"},
    {"IDS_PRINT", "Print", "Imprimer", "Drucken", "Stampa"},
    {"IDS_CLOSE", "Close Summary", "Fermer le résumé", "Übersicht schließen", "Chiudi riepilogo"},
    {"IDS_HINT", "Click on section heading to expand", "Cliquez sur un titre pour le déplier",
     "Zum Aufklappen auf die Überschrift klicken", "Fare clic sul titolo per espandere"},
};
// This namespace-scope object registers the table during static initialisation, under the same
// form name that LoggerSummaryText passes to Tr. If either name changes without the other, the
// lookups find nothing.
const TTranslationRegistrar kSummaryRegistrar("TDAXOSummaryForm", kSummaryTexts);

// Every text in this file goes through this helper, so no caption or label is built from a literal
// except the fixed " Firmware Revision - " and the unit suffixes.
QString LoggerSummaryText(const char *id)
{
    return Tr("TDAXOSummaryForm", id);
}

// QUrl::toPercentEncoding encodes the UTF-8 bytes and returns only ASCII, so fromLatin1 loses
// nothing. Characters such as &, ?, # and line breaks become %XX, so they cannot end a mailto
// field early.
QString Encode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
} // namespace

// Family 1 uses a nine-entry table (code 2 gives 33.3), and family 8 gives 10 whatever the code.
// Every other family uses the six-entry table. A code past the end of its table gives the table's
// first rate: family 1 with code 12 gives 100, and family 3 with code 7 gives 20.
double SummaryLogRate(uint8_t family, uint8_t code)
{
    if (family == 1) {
        static const double rates[] = {100, 50, 33.3, 25, 20, 10, 5, 2, 1};
        return code < 9 ? rates[code] : 100;
    }
    if (family == 8)
        return 10;
    static const double rates[] = {20, 10, 5, 2, 1, 0.5};
    return code < 6 ? rates[code] : 20;
}

int SummarySerialRate(uint8_t family, int32_t unitType, uint8_t code)
{
    // pick sends every code of 5 or above to row[5]. For example, family 1 gives 100 for code 3
    // and 20 for code 9.
    auto pick = [code](std::array<int, 6> row) { return row[code < 5 ? code : 5]; };
    // A DX3SS's serial rate is read, set and shown as a DX3's: 50 and 100 Hz are its too.
    if (family == 1 || family == 2)
        return pick({5, 20, 50, 100, 20, 20});
    if (family == 8)
        return 10;
    // For families other than 1, 2 and 8 the row depends on the unit type. An unlisted type falls
    // to the default row, where code 0 gives 5 Hz and every higher code gives 20 Hz.
    switch (unitType) {
    case 36:
    case 39:
    case 41:
    case 50:
    case 58:
        return pick({20, 10, 5, 2, 1, 20});
    case 48:
        return pick({10, 10, 5, 2, 1, 10});
    case 62:
        return pick({5, 5, 5, 2, 1, 5});
    default:
        return pick({5, 20, 20, 20, 20, 20});
    }
}

// Only copies values out, apart from ReadMemoryStatus, which samples the PC's memory at the moment
// of the call. The order of Versions is the order in which the software section lists them.
// Edition 3 swaps only the caption of the set-up entry.
TSummaryFacts GatherSummaryFacts(const TGlobalVariables &model, const TDAXO_Info &info,
                                 double memoryUsed)
{
    const TSetupLog &log = info.FSetupTabInfo.FLog;
    const TSetupGPS &gps = info.FSetupTabInfo.FGPS;
    TSummaryFacts f;
    const TDAXOType &t = model.DAXOType;
    f.FirmwareVersion = t.FirmwareVersion;
    f.FirmwareRevision = t.FirmwareRevision;
    f.SerialNumber = t.SerialNumber;
    f.HardwareRevision = t.HardwareRevision;
    f.GPSFirmware = t.GPSFirmware;
    f.LoggerFamily = t.LoggerFamily;
    f.UnitType = t.UnitType;
    f.LogRateCode = log.FLogRate;
    f.LogMode = log.FLogMode;
    f.SerialRateCode = log.FSerialRate;
    f.KalmanPositionLevel = gps.FKalmanPositionLevel;
    f.KalmanVelocityLevel = gps.FKalmanVelocityLevel;
    f.Optimisation = gps.FOptimisation;
    f.MemoryUsed = memoryUsed;
    f.Modules = t.Modules;
    f.Edition = model.Constants.Edition;
    const TVersionInfo &v = model.VersionInfo;
    f.Versions = {
        {LoggerSummaryText("IDS_SOFTWAREVERSION"), v.ProgramVersion},
        {LoggerSummaryText(f.Edition == 3 ? "IDS_QORBOX_SETUP" : "IDS_SETUP"), v.SetUpVersion},
        {LoggerSummaryText("IDS_SUMMARY"), v.SummaryVersion},
        {LoggerSummaryText("IDS_LIVEDATA"), v.LiveDataVersion},
        {LoggerSummaryText("IDS_REALTIMEPLOT"), v.RealTimePlotVersion},
        {LoggerSummaryText("IDS_TERMINAL"), v.TerminalVersion},
        {LoggerSummaryText("IDS_REPORTGENERATOR"), v.ReportGeneratorVersion},
        {LoggerSummaryText("IDS_GRAPHMODULE"), v.GraphModuleVersion},
        {LoggerSummaryText("IDS_KALMANFILTER"), v.KalmanFilterVersion},
        {LoggerSummaryText("IDS_CONFIG"), v.ConfigVersion},
        {LoggerSummaryText("IDS_DISKLOGGING"), v.DiskLoggingVersion}};
    f.OSText = v.WinVer.OSText;
    f.CPUType = TVersionInfo::GetCPUType();
    f.CPUSpeed = v.CPUSpeed;
    const TMemoryStatus memory = ReadMemoryStatus();
    f.AvailableKiB = memory.AvailableKiB;
    f.TotalKiB = memory.TotalKiB;
    return f;
}

std::optional<TSummaryFacts> ReadLoggerSummaryFacts(TSetupSeams &seams,
                                                    const TGlobalVariables &model,
                                                    const TComms *live)
{
    // While the live values hold a command session, this returns before the set-up model is made
    // or the port is touched.
    if (live && live->CommandSession)
        return std::nullopt;
    // dynamic_cast gives null when the seam's object is not a TLoggerSetup, and the read is then
    // skipped.
    auto *setup = dynamic_cast<TLoggerSetup *>(seams.EnsureLoggerSetup());
    if (!setup)
        return std::nullopt;
    setup->ReadSetup(ReadSetupForSummary);
    // A read that failed or was aborted has ended the exchange itself.
    if (setup->Closed())
        return std::nullopt;
    // An abort that left the exchange open is still closed below, so on every path past the Closed
    // check the set-up is closed before returning. Without live values, the used memory counts as
    // 0.0.
    const bool aborted = setup->Comms().Abort != 0;
    std::optional<TSummaryFacts> facts;
    if (!aborted)
        facts = GatherSummaryFacts(model, setup->Info, live ? live->MemoryPosition : 0.0);
    setup->Close();
    return facts;
}

std::vector<TSummarySection> BuildLoggerSummary(const TSummaryFacts &f)
{
    // The four sections are filled in a fixed order. The module section is erased only at the end,
    // so the references s1, s2 and s4 stay valid while the sections are built. Edition 3 changes
    // only the first two captions.
    std::vector<TSummarySection> sections(4);
    const bool nesk = f.Edition == 3;
    sections[0].Caption = LoggerSummaryText(nesk ? "IDS_QORBOXSETTINGS" : "IDS_SECTION1");
    sections[1].Caption = LoggerSummaryText(nesk ? "IDS_NESKMODULES" : "IDS_SECTION2");
    sections[2].Caption = LoggerSummaryText("IDS_SECTION3");
    sections[3].Caption = LoggerSummaryText("IDS_SECTION4");

    auto &s1 = sections[0].Lines;
    s1.push_back({LoggerSummaryText("IDS_VERSION"), f.FirmwareVersion});
    s1.push_back({LoggerSummaryText("IDS_REVISION"), QString::number(f.FirmwareRevision)});
    s1.push_back({LoggerSummaryText("IDS_SERIALNUMBER"), f.SerialNumber});
    s1.push_back({LoggerSummaryText("IDS_HARDWARE_REVISION"), QString::number(f.HardwareRevision)});
    // The loggers whose log settings the set-up read leaves unread would show the model's
    // defaults as the logger's own, so their lines are left out.
    const bool noLogRate =
        TLoggerKind{.Family = f.LoggerFamily, .UnitType = f.UnitType}.SkipsLogSettings() ||
        f.UnitType == 58;
    // When the log lines are left out, the first section goes straight from the hardware revision
    // to the free-memory line.
    if (!noLogRate) {
        s1.push_back({LoggerSummaryText("IDS_LOGRATE"),
                      FormatFixed(SummaryLogRate(f.LoggerFamily, f.LogRateCode), 1) +
                          QStringLiteral(" Hz")});
        // Mode 1 means continuous and mode 2 means advanced. Any other value, 0 included, is shown
        // as logging only when moving.
        s1.push_back({LoggerSummaryText("IDS_LOGCONDITIONS"),
                      LoggerSummaryText(f.LogMode == 1   ? "IDS_LOGCONTINUOUS"
                                        : f.LogMode == 2 ? "IDS_LOGADVANCED"
                                                         : "IDS_LOGWHENMOVING")});
    }
    // The used memory is taken as a share of 980991 and subtracted from 100. For example, 490495.5
    // used gives "50.00 %", and 0 gives "100.00 %".
    s1.push_back({LoggerSummaryText("ISD_MEMFREE"),
                  FormatFixed(100.0 - f.MemoryUsed / 980991.0 * 100.0, 2) + QStringLiteral(" %")});
    // The Kalman line and the optimisation line appear only for family 1. Optimisation 4 is shown
    // as low, 10 as high, and any other value as normal.
    if (f.LoggerFamily == 1)
        s1.push_back({LoggerSummaryText("IDS_KALMANFILTER"), QStringLiteral("Pf - %1 Vf - %2")
                                                                 .arg(f.KalmanPositionLevel)
                                                                 .arg(f.KalmanVelocityLevel)});
    s1.push_back({LoggerSummaryText("IDS_GPSVERSION"), f.GPSFirmware});
    if (f.LoggerFamily == 1)
        s1.push_back({LoggerSummaryText("IDS_GPSOPTIMISATION"),
                      LoggerSummaryText(f.Optimisation == 4    ? "IDS_LOWDYNAMICS"
                                        : f.Optimisation == 10 ? "IDS_HIGHDYNAMICS"
                                                               : "IDS_NORMAL")});
    // The serial line is added for every logger, even when the log lines above were left out.
    s1.push_back({LoggerSummaryText("IDS_SERIALOUTPUT"),
                  QString::number(SummarySerialRate(f.LoggerFamily, f.UnitType, f.SerialRateCode)) +
                      QStringLiteral(" Hz")});

    auto &s2 = sections[1].Lines;
    // Modules is a fixed array of 16 rows, and rows whose serial is empty are skipped. All of a
    // module's text sits in the label with an empty value, so the layout functions print it
    // unpadded and it does not widen the section's column.
    for (const TSummaryModule &m : f.Modules) {
        if (m.Serial.isEmpty())
            continue;
        s2.push_back({m.Name + QLatin1Char(' ') + LoggerSummaryText("IDS_SERIALNUMBER") +
                          QStringLiteral(" - ") + m.Serial +
                          QStringLiteral(" Firmware Revision - ") + m.Revision,
                      QString()});
    }
    // When no row has a serial, the section still gets a single "none found" line and so is never
    // shown empty.
    if (s2.empty())
        s2.push_back({LoggerSummaryText("IDS_NONEFOUND"), QString()});

    for (const auto &[name, version] : f.Versions)
        sections[2].Lines.push_back({name, version});

    auto &s4 = sections[3].Lines;
    s4.push_back({LoggerSummaryText("IDS_OPERATINGSYSTEM"), f.OSText});
    s4.push_back({LoggerSummaryText("IDS_PROCESSORTYPE"), f.CPUType});
    s4.push_back({LoggerSummaryText("IDS_PROCESSORSPEED"), f.CPUSpeed});
    s4.push_back({LoggerSummaryText("IDS_AVAILABLEMEMORY"),
                  QString::number(f.AvailableKiB) + QStringLiteral(" KB")});
    s4.push_back({LoggerSummaryText("IDS_TOTALMEMORY"),
                  QString::number(f.TotalKiB) + QStringLiteral(" KB")});

    // Family 8 loses the module section, which leaves three sections: settings, software and
    // computer.
    if (f.LoggerFamily == 8)
        sections.erase(sections.begin() + 1);
    return sections;
}

// For each section, the padding width is the longest label among lines that have a value. For
// example, labels of 7 and 13 characters give a width of 13, so "Version" is padded to 15
// characters before its value. Each section starts with an empty line and then its caption.
QStringList SummaryText(const std::vector<TSummarySection> &sections)
{
    QStringList lines;
    for (const TSummarySection &s : sections) {
        qsizetype width = 0;
        for (const TSummaryLine &l : s.Lines)
            if (!l.Value.isEmpty())
                width = std::max(width, l.Label.size());
        lines << QString() << s.Caption;
        for (const TSummaryLine &l : s.Lines)
            lines << (l.Value.isEmpty() ? l.Label : l.Label.leftJustified(width + 2) + l.Value);
    }
    return lines;
}

// Uses the same padding rule as SummaryText, but with CRLF line ends and each caption upper-cased
// and followed by " :-". Only the subject and the body are percent-encoded; the address is
// inserted as given.
QString SummaryMailUrl(const QString &address, const std::vector<TSummarySection> &sections)
{
    QString body;
    for (const TSummarySection &s : sections) {
        body += QStringLiteral("\r\n") + s.Caption.toUpper() + QStringLiteral(" :-\r\n");
        qsizetype width = 0;
        for (const TSummaryLine &l : s.Lines)
            if (!l.Value.isEmpty())
                width = std::max(width, l.Label.size());
        for (const TSummaryLine &l : s.Lines)
            body += (l.Value.isEmpty() ? l.Label : l.Label.leftJustified(width + 2) + l.Value) +
                    QStringLiteral("\r\n");
    }
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") +
           Encode(QStringLiteral("DAXO Test Results")) + QStringLiteral("&body=") + Encode(body);
}

// Every line, the last one included, ends with CRLF. The lines are taken as they are, with no
// padding or captions, before the body is encoded.
QString FileSummaryMailUrl(const QString &address, const QStringList &fileLines)
{
    QString body;
    for (const QString &line : fileLines)
        body += line + QStringLiteral("\r\n");
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") +
           Encode(QStringLiteral("DAXO File Summary")) + QStringLiteral("&body=") + Encode(body);
}

QString SupportMailAddress()
{
    return QStringLiteral("support@daxo-tools.example");
}
