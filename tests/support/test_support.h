#pragma once
// Helpers shared by the test executables.
#include <QString>

// The temporary home folder of this test process (settings, runtime and scratch files).
QString daxoTestHome();

// Folder of the hand-made sample files under tests/data.
inline QString daxoTestData(const QString &name = QString())
{
    const QString root = QStringLiteral(DAXO_TEST_DATA);
    return name.isEmpty() ? root : root + QLatin1Char('/') + name;
}
