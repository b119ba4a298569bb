/*
 * Writes one run's position samples as semicolon-separated text lines for mapping software. It
 * also works out which rate entries a run's log rate can offer, and the sample step each entry
 * stands for. WriteMappingText builds the file in a memory buffer, writing it to the device in
 * large blocks while it reports progress and checks for cancellation. ExportMappingText wraps it
 * in a save file, so the target is only replaced once every byte has been written. The rate texts
 * used by the export dialog are registered here under "TAutoRoute".
 */
#include "config/exports/MappingText.h"

#include "core/files/LoadReport.h"
#include "core/model/GlobalVariables.h"
#include "platform/NumberFormat.h"
#include "platform/Progress.h"
#include "platform/SaveFile.h"
#include "platform/Translations.h"

#include <cmath>

namespace
{
// Texts under the "TAutoRoute" context, each with the English, French, German and Italian wording.
// The dialog's RouteText reads this table, so the rate identifiers returned by MappingRateTextId
// must match entries here.
const TTranslationEntry kAutoRouteTexts[] = {
    {"IDS_SELECTEXPORTRATE", "Select Export Rate", "Choisir la fréquence d'export",
     "Exportrate wählen", "Selezionare la frequenza di esportazione"},
    {"IDS_EVERYTRIGGER", "Every trigger event", "Chaque déclenchement", "Jedes Triggerereignis",
     "Ogni evento di trigger"},
    {"IDS_EVERY1MIN", "Every 1 minute", "Toutes les minutes", "Jede Minute", "Ogni minuto"},
    {"IDS_EVERY10SECS", "Every 10 seconds", "Toutes les 10 secondes", "Alle 10 Sekunden",
     "Ogni 10 secondi"},
    {"IDS_EVERY5SECS", "Every 5 seconds", "Toutes les 5 secondes", "Alle 5 Sekunden",
     "Ogni 5 secondi"},
    {"IDS_EVERY1SEC", "Every 1 second", "Chaque seconde", "Jede Sekunde", "Ogni secondo"},
    {"IDS_EVERY5Hz", "Every 5 Hz", "À 5 Hz", "Mit 5 Hz", "A 5 Hz"},
    {"IDS_EVERY20Hz", "Every 20 Hz", "À 20 Hz", "Mit 20 Hz", "A 20 Hz"},
    {"IDS_EVERY100Hz", "Every 100 Hz", "À 100 Hz", "Mit 100 Hz", "A 100 Hz"},
    {"IDS_EXPORTINGDATA", "Exporting Data", "Exportation des données", "Daten werden exportiert",
     "Esportazione dati"},
    {"IDS_FILEEXISTS", "already exists", "existe déjà", "ist bereits vorhanden", "esiste già"},
    {"IDS_REPLACEQUERY", "Do you want to replace it?", "Voulez-vous le remplacer ?",
     "Möchten Sie sie ersetzen?", "Sostituirlo?"},
    {"IDS_TEXTFILTER", "Text Document (*.txt)", "Document texte (*.txt)", "Textdokument (*.txt)",
     "Documento di testo (*.txt)"},
};
// Registers the table at static initialisation, so the texts are available before any dialog asks
// for them.
const TTranslationRegistrar kAutoRouteRegistrar("TAutoRoute", kAutoRouteTexts);

// Fixed notation with at least `width` integer digits; a "+" before positive values when asked.
void AppendPadded(QByteArray &out, double value, int width, int decimals, char separator, bool plus)
{
    // Only two precisions are used: 2 decimals (time, speed, heading) and 5 decimals
    // (coordinates). Any other value of decimals still scales by 100000.
    const double factor = decimals == 2 ? 100.0 : 100000.0;
    double scaled = std::round(std::abs(value) * factor);
    // Infinity and NaN cannot be split into integer digits, so they go to the plain fixed
    // formatter instead.
    if (!std::isfinite(scaled)) {
        AppendFixed(out, value, decimals, separator);
        return;
    }
    // The sign is decided on the rounded value. A value that rounds to zero gets no sign, so
    // -0.000001 at 5 decimals gives "00.00000", not "-00.00000".
    if (scaled != 0.0 && value < 0)
        out.append('-');
    else if (plus && value > 0 && scaled != 0.0)
        out.append('+');
    // Rounded magnitude as an integer count of 1/factor units. For example, -12.345678 at 5
    // decimals gives 1234568, so the integer part is 12 and the fraction is 34568.
    const auto whole = static_cast<unsigned long long>(scaled);
    const auto f = static_cast<unsigned long long>(factor);
    unsigned long long integer = whole / f;
    char digits[24];
    int n = 0;
    // Integer digits are gathered least significant first and then appended in reverse. The
    // do-while makes a zero integer part still give one digit.
    do {
        digits[n++] = static_cast<char>('0' + integer % 10);
        integer /= 10;
    } while (integer);
    // Leading zeros up to width. For example, time 93012.5 with width 6 gives the 5 digits 93012
    // plus one zero: "093012.50".
    for (int i = n; i < width; ++i)
        out.append('0');
    while (n)
        out.append(digits[--n]);
    out.append(separator);
    // The fraction is filled from the right, so leading zeros are kept: 5 units at 2 decimals give
    // "05".
    unsigned long long fraction = whole % f;
    char fd[8];
    for (int i = decimals - 1; i >= 0; --i) {
        fd[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(fd, decimals);
}

} // namespace

// Entries are offered in TMappingRate order, so a count of n means indices 0 to n-1.
int MappingRateCount(double logRate)
{
    // The log rate is truncated first, so only exactly 5, 20 or 100 Hz unlock the Hz entries. 19.9
    // becomes 19 and falls to the default.
    switch (static_cast<int>(logRate)) {
    case 5:
        return 6;
    case 20:
        return 7;
    case 100:
        return 8;
    default:
        // Any other rate offers only every trigger, every minute, every 10 seconds and every 5
        // seconds.
        return 4;
    }
}

int MappingStep(int rate, double logRate)
{
    // Samples per second, truncated. Time-based entries multiply it, and Hz entries divide the
    // untruncated rate.
    const int r = static_cast<int>(logRate);
    switch (rate) {
    case MappingEveryTrigger:
        return 1;
    case MappingEvery1Min:
        // For example, at a 20 Hz log rate one minute is 1200 samples and ten seconds is 200.
        return 60 * r;
    case MappingEvery10Secs:
        return 10 * r;
    case MappingEvery5Secs:
        return 5 * r;
    case MappingEvery1Sec:
        return r;
    case MappingEvery5Hz:
        // 20 Hz gives a step of 4, and 100 Hz a step of 20. A log rate below the target frequency
        // truncates to 0, which the callers treat as nothing to export.
        return static_cast<int>(logRate / 5);
    case MappingEvery20Hz:
        return static_cast<int>(logRate / 20);
    case MappingEvery100Hz:
        return static_cast<int>(logRate / 100);
    // Unknown rate values give 0, so WriteMappingText writes nothing and the dialog ignores the
    // choice.
    default:
        return 0;
    }
}

const char *MappingRateTextId(int rate)
{
    static const char *const ids[] = {"IDS_EVERYTRIGGER", "IDS_EVERY1MIN", "IDS_EVERY10SECS",
                                      "IDS_EVERY5SECS",   "IDS_EVERY1SEC", "IDS_EVERY5Hz",
                                      "IDS_EVERY20Hz",    "IDS_EVERY100Hz"};
    // Indices follow TMappingRate. Anything outside 0 to 7 gives an empty identifier instead of
    // reading past the array.
    return rate >= 0 && rate < 8 ? ids[rate] : "";
}

bool WriteMappingText(const TGlobalVariables &model, int rate, QIODevice &device,
                      TProgress &progress, char separator)
{
    // Only slot 0 of the file data is exported: its sample count drives the loop and its log rate
    // drives the step.
    const int count = model.FileData.GetSampleCount(0);
    const int step = MappingStep(rate, model.FileData.GetLogRate(0));
    // A step of 0 returns success before the header is even built, so the device receives no
    // bytes.
    if (step <= 0)
        return true;
    const TStandardChannel &ch = model.StandardChannel;
    const auto &time = ch.Time.GetData(0);
    const auto &lat = ch.Latitude.GetData(0);
    const auto &lon = ch.Longitude.GetData(0);
    const auto &speed = ch.Speed.GetData(0);
    const auto &heading = ch.Heading.GetData(0);
    const auto &trigger = ch.TriggerFlag.GetData(0);
    // Reads an element, or 0 when a channel holds fewer samples than the sample count. A short
    // channel therefore yields zeros rather than an out-of-range read.
    auto at = [](const auto &a, size_t i) { return i < a.size() ? double(a[i]) : 0.0; };
    const TUnitsOfMeasurement &units = model.UnitsOfMeasurement;
    const double knot = model.Constants.KmhPerKnot;

    // The header uses a semicolon and CRLF line ends whatever the decimal separator is, which is
    // why fields are also joined with ';'.
    QByteArray out("time;latitude;longitude;velocity(knots);heading\r\n");
    // One megabyte is reserved up front. Together with the flush threshold this keeps the buffer
    // from reallocating.
    out.reserve(1 << 20);
    auto line = [&](size_t i) {
        // The run holds the clock as the file wants it, hhmmss.ss.
        AppendPadded(out, at(time, i), 6, 2, separator, false);
        out.append(';');
        // Latitude is divided by 60 and always carries a sign. Longitude is also divided by 60,
        // but its sign is flipped before formatting.
        AppendPadded(out, at(lat, i) / 60.0, 2, 5, separator, true);
        out.append(';');
        AppendPadded(out, -at(lon, i) / 60.0, 2, 5, separator, true);
        out.append(';');
        // Speed is converted from the display unit to km/h and then divided by the km/h per knot
        // constant, giving the knots column.
        AppendPadded(out, units.SpeedToKmh(at(speed, i)) / knot, 3, 2, separator, false);
        out.append(';');
        AppendPadded(out, at(heading, i), 3, 2, separator, false);
        out.append("\r\n");
    };
    auto flush = [&] {
        if (device.write(out) != out.size())
            return false;
        out.clear();
        return true;
    };
    const QString linesSaved = kvo::FileText("IDS_LINES_SAVED");
    TProgressScope scope(progress, Tr("TAutoRoute", "IDS_EXPORTINGDATA"), count);
    // The index is 64-bit, so adding a large step near the end of the count cannot overflow before
    // the loop test.
    for (long long i = 0; i < count; i += step) {
        const auto s = static_cast<size_t>(i);
        if (rate == MappingEveryTrigger) {
            // Trigger mode visits every sample (step 1) and writes a line only on a rising edge:
            // flag nonzero now and zero on the sample before. Sample 0 never qualifies.
            if (s > 0 && at(trigger, s) != 0 && at(trigger, s - 1) == 0)
                line(s);
        } else if (at(lat, s) != 0.0) {
            line(s);
        }
        // Flushes once the buffer is within 256 bytes of one megabyte. That leaves room for the
        // next line without growing past the reserve. A short write aborts with false.
        if (out.size() > (1 << 20) - 256 && !flush())
            return false;
        // The detail text is refreshed about once per 1024-sample block. The test i % 1024 < step
        // catches the first index of each block, so for step 1 it fires at 0, 1024, 2048 and so
        // on. Other steps only move the bar.
        if (i % 1024 < step)
            progress.Step(i, linesSaved + QLatin1Char(' ') + QString::number(i) +
                                 QStringLiteral(" / ") + QString::number(count));
        else
            progress.Step(i);
        // Cancelling returns false without flushing, so lines still buffered are dropped. The
        // caller then discards the partial file.
        if (progress.Cancelled())
            return false;
    }
    // The final flush writes the remainder, including the header when the run was small enough
    // never to trigger a flush.
    return flush();
}

TMappingResult ExportMappingText(const TGlobalVariables &model, int rate, const QString &fileName,
                                 TProgress &progress)
{
    TMappingResult result;
    // The save file writes to a temporary target: nothing replaces fileName until commit succeeds.
    TSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        result.Error = file.errorString();
        return result;
    }
    // The decimal separator comes from the program's number format, so the file matches the user's
    // setting.
    if (!WriteMappingText(model, rate, file, progress, DecimalSeparator())) {
        // A write failure or cancellation records the file's error text and cancels writing, so
        // any existing file stays as it was. A cancellation can leave the error text empty.
        result.Error = file.errorString();
        file.cancelWriting();
        return result;
    }
    // Commit can fail even after every write succeeded, for example when the final rename does not
    // work. That is reported the same way.
    if (!file.commit()) {
        result.Error = file.errorString();
        return result;
    }
    result.Ok = true;
    return result;
}
