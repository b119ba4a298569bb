#pragma once
// Helpers shared by the test executables.
#include <QString>

// The temporary home folder of this test process (settings, runtime and scratch files).
QString daxoTestHome();

// Folder of the hand-made sample files under tests/data. Its path is compiled into the shared
// test main only: as a definition on every test file it would differ between checkouts and
// keep the compiler cache they share from ever reusing a test file's object.
QString daxoTestData(const QString &name = QString());
