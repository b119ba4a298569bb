#pragma once
// The user's private runtime folder: where the instance lock, the instance socket and the
// announced simulator ports live. Whatever is in it is trusted to be the user's own, so the
// folder must be one no other user can enter or replace:
//   - $XDG_RUNTIME_DIR, when it is a real folder (not a link) owned by the user;
//   - else "daxo-runtime-<uid>" in the system's temporary folder, created mode 0700, and taken
//     only when it is a real folder owned by the user in a parent others cannot rename it in.
// A folder of the user's that others may enter is closed to them (mode 0700) before use. When
// neither is safe there is no runtime folder: the program then runs without the single-instance
// hand-over and without announced ports, and says so once in the log.
//
// Checked at every call (the environment may change in tests); cheap: one or two stat calls.
#include <QString>

namespace RuntimeFolder
{

// The folder, or empty when no safe one exists.
QString Path();

// A folder of the user's own inside Path(), created mode 0700 when missing; empty when there
// is no runtime folder or the entry is not a safe folder.
QString PrivateSubfolder(const QString &name);

// Whether the entry itself (a link is not followed) exists and belongs to the user. Entries of
// others in a private folder (only the administrator can put them there) are never used.
bool OwnedByUser(const QString &path);

} // namespace RuntimeFolder
