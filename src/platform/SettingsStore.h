#pragma once

#include <QString>
#include <QtGlobal>

// The store of remembered settings that the welcome page reads and writes
// (the registry on Windows, an INI file in the user's configuration folder
// elsewhere). Keys are written with backslashes, as in
// "Software\Microsoft\Office\11.0\PowerPoint\Addins\Vellora".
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

// Points the store at a folder of its own (tests, demonstrations); an empty
// folder goes back to the user's own store.
void setStoreFolder(const QString &folder);

} // namespace qvRegUtils
