#pragma once
// Helpers shared by the test executables.
#include <QString>

// The temporary home folder of this test process (settings, runtime and scratch files).
QString daxoTestHome();

// Folder of the hand-made sample files under tests/data. Prefer this to the DAXO_TEST_DATA
// definition: that path differs between checkouts, so once no test file uses it, it can be
// given to the shared test main only and the compiler cache they share can reuse test objects.
QString daxoTestData(const QString &name = QString());
