#pragma once

#include <QString>

class QSettings;

// A settings file that Qt cannot read (random bytes, a line without "=", a
// NUL): written back as it stands, it would lose what it holds and keep the
// garbage. It is set aside under another name, kept as it was, and the store
// starts afresh. Called with the settings store's operation lock held.
namespace DamagedStoreFile {

// Whether `file`, the file of the freshly opened `store`, cannot be read.
// Qt parses an unchanged file only once per process and reports its fault
// only then, so a file found damaged is remembered (by its size and time of
// change, as Qt judges "unchanged") until it is set aside or changes.
bool check(const QSettings &store, const QString &file);

// Renames `file` to "<file>.damaged", or "<file>.damaged-2", "-3" ... when
// that is taken; the name it got, or empty when it could not be renamed.
QString setAside(const QString &file);

// What the user is told once a file has been set aside.
QString notice(const QString &file, const QString &keptAs);
QString noticeTitle();

} // namespace DamagedStoreFile
