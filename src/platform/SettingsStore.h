#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The store of remembered settings that the welcome page reads and writes
// (the registry on Windows, an INI file in the user's configuration folder
// elsewhere). Keys are written with backslashes, as in
// "Software\Microsoft\Office\11.0\PowerPoint\Addins\Vellora".
//
// Several runs of the program may share the store: each operation holds the
// store's lock (a lock file next to the store file) from its read to its
// write. A store file that cannot be read is set aside as "<file>.damaged"
// and a fresh one is started; the user is told through the current Prompt.
namespace qvRegUtils {

struct StoredText
{
    QString text;
    qint32 length = 0; // 0 when nothing is stored
};

// The whole stored text; it is never cut to a buffer size.
StoredText qvRegStrRead(const QString &key, const QString &valueName);

// Stores the whole text; false when the store could not be written.
bool qvRegStrWrite(const QString &key, const QString &valueName, const QString &value);

// Stores change(the text stored now), read and written under the store's
// lock, so that what another run stored in between is never overwritten;
// false when the store could not be written.
bool qvRegStrUpdate(const QString &key, const QString &valueName,
                    const std::function<QString(const StoredText &)> &change);

// Points the store at a folder of its own (tests, demonstrations); an empty
// folder goes back to the user's own store.
void setStoreFolder(const QString &folder);

} // namespace qvRegUtils
