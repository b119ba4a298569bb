// Feeds arbitrary bytes to the configuration-file reader: the header, the list of saved
// sections, the logger-options section's records loaded into a DX3 and an SX/SL model, and
// the report generator's test definition.
#include <cstddef>
#include <cstdint>

#include "config/ConfigFiles.h"
#include "config/ConfigFormat.h"
#include "config/loggeroptions/LoggerOptionsSection.h"
#include "core/model/LoggerType.h"
#include "report/testfile/ReportTestFile.h"
#include "setup/SetupModel.h"

// Runs the lines through three readers in turn: the header for versions, the logger-options
// section for two unit types, then the report-generator records in two modes; only a crash or
// sanitizer fault counts as a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines =
        ConfigLinesFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Starts zeroed, so a missing or unparsed first line leaves these versions for every reader
    // below.
    TConfigVersions versions{};
    if (!lines.isEmpty()) {
        if (std::optional<TConfigVersions> v = ParseConfigHeader(lines.first(), versions))
            versions = *v;
    }
    // One model per unit type (20 and 36), with module 1 given a type, serial and three channels
    // so module records have something to load into.
    for (int unitType : {20, 36}) {
        TDAXO_Info info;
        info.Module(1)->FModuleType = 11;
        info.Module(1)->FSerial = 1234;
        info.Module(1)->FChannels.resize(3);
        TDAXOType type;
        type.LoggerFamily = 1;
        type.UnitType = unitType;
        type.SerialNumber = QStringLiteral("001234");
        TSetupAccess access;
        access.Info = &info;
        access.Type = &type;
        // Every module channel write reports success, so loading never stops on a refused write.
        access.WriteModuleChannel = [](const QString &, const QString &, float, float) {
            return true;
        };
        // The loaded options are written out and read back at the written versions.
        const TSavedSection section = LoggerOptionsSection([&access] { return access; });
        LoadSection(section, lines, versions, QString());
        QStringList again{QStringLiteral("[DAXO Options]")};
        WriteLoggerOptions(access, again);
        ReadLoggerOptions(access, again, WrittenConfigVersions);
    }
    for (bool onlyGridAndGates : {false, true}) {
        TReportTestDefinition definition;
        QString message;
        // Only a fully read definition is written back and read again, the second time not limited
        // to grid and gates.
        if (ReadReportGeneratorRecords(lines, versions, onlyGridAndGates, definition, message) ==
            TReportReadResult::Read) {
            QStringList again = TestTemplateLines(-1, QString());
            WriteReportGeneratorRecords(definition, again, true);
            ReadReportGeneratorRecords(again, WrittenConfigVersions, false, definition, message);
        }
    }
    return 0;
}
