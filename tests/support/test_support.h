#pragma once
// Helpers shared by the test executables.
#include <QString>

// The temporary home folder of this test process (settings, runtime and scratch files).
QString daxoTestHome();

// Folder of the hand-made sample files under tests/data. Only the shared test main knows the
// path: it differs between checkouts, and on every test file it would keep the compiler cache
// from reusing one checkout's test objects in another.
QString daxoTestData(const QString &name = QString());
