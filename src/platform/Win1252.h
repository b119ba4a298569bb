#pragma once
// Windows-1252 text codec. The logged-data, split-line and configuration files are single-byte
// text in this code page (the "¬" separator and the degree sign among them), and Qt 6 has no
// codec for it. Decoding is a table lookup per byte; encoding a switch over the 27 code points
// above U+00FF that the page holds.
//
// The five bytes the page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the C1
// control of the same value and encode back to it, so any byte string survives a round trip.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

QString FromWin1252(QByteArrayView bytes);

// Characters the code page cannot hold become '?' (one per character, surrogate pairs included).
QByteArray ToWin1252(QStringView text);

// The byte of one character, or '?' when the code page cannot hold it.
char ToWin1252Char(char16_t c);

// Whether the code page holds `c` as itself (a half of a surrogate pair never is), so that
// text made only of such characters comes back unchanged from a file.
bool Win1252Holds(QChar c);
