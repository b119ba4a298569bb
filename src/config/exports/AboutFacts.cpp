/*
 * Builds the support mail's mailto address. LoggerFamilyWord turns the family number into a prefix
 * for the serial line. AboutMailUrl lays out the logger, module and PC facts as CRLF-ended lines
 * and percent-encodes them into the body.
 */
#include "config/exports/AboutFacts.h"

#include <QUrl>

QString LoggerFamilyWord(uint8_t family)
{
    static const char *const words[] = {
        "DAXOII ", "VUREDED ",   "DUZURAVOR ",         "DAXOLite ", "DAXODadOrud ",
        "VEDUDE ", "DAXO100SS ", "Slip Angle Sensor ", "DAXOMini ", "ZOZ-UD "};
    // Only families 0 to 9 have a word, and any other number gives an empty string. The serial
    // line then starts with "Serial Number - ", since each word carries its own trailing blank.
    return family < 10 ? QLatin1String(words[family]) : QString();
}

QString AboutMailUrl(const QString &address, const TAboutFacts &f)
{
    QStringList lines;
    lines << QString() << QStringLiteral("User Name - ") + f.UserName
          << LoggerFamilyWord(f.LoggerFamily) + QStringLiteral("Serial Number - ") + f.SerialNumber
          << QStringLiteral("Firmware Version - ") + f.FirmwareVersion +
                 QStringLiteral(" Revision ") + QString::number(f.FirmwareRevision)
          << QStringLiteral("Hardware Revision - ") + QString::number(f.HardwareRevision)
          << QStringLiteral("GPS Version - ") + f.GPSFirmware << QString()
          << QStringLiteral("Modules -");
    // Module slots without a serial number add no line.
    for (const TSummaryModule &m : f.Modules)
        if (!m.Serial.isEmpty())
            lines << m.Name + QStringLiteral(" Serial Number - ") + m.Serial +
                         QStringLiteral(" Firmware Revision - ") + m.Revision;
    lines << QString() << QStringLiteral("Software Version - ") + f.ProgramVersion
          << QStringLiteral("Computer Details - ") + f.OSText
          << QStringLiteral("Processor Details - ") + f.CPUType + QLatin1Char(' ') + f.CPUSpeed;
    QString body;
    for (const QString &l : lines)
        body += l + QStringLiteral("\r\n");
    // Percent-encoding turns the CRLF breaks and blanks into %0D%0A and %20, so the whole body
    // travels as one query value.
    return QStringLiteral("mailto:") + address + QStringLiteral("?body=") +
           QString::fromLatin1(QUrl::toPercentEncoding(body));
}
