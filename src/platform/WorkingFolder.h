#pragma once

#include "platform/AtomicFile.h"

#include <QHash>
#include <QString>

#include <memory>

// The private folder that receives every download: one per user inside the
// system's temporary directory, created with owner-only rights and refused
// when it is a link or belongs to someone else, and inside it one folder per
// process (ProcessFolder), so that two runs at the same time never share a
// file; it goes when the process ends. It also hands out the local
// file names: "<collection>_<last segment of the address>", made safe for
// Windows and Linux file systems and kept inside the folder, and different
// for two different addresses that would otherwise share a name.
class WorkingFolder
{
public:
    static WorkingFolder &instance();

    explicit WorkingFolder(QString baseDirectory = {}); // empty: the system's temporary directory

    // The folder of this process, created when needed, without a trailing
    // separator; empty when it cannot be made or is not safe (errorString()
    // says why). Every WorkingFolder on the same base shares it.
    QString path();
    QString errorString() const { return m_error; }

    // Removes the folders of this process, with every file in them, now
    // rather than when the process ends. A program that catches Ctrl-C calls
    // it while its own handlers are still in place, so that an interrupt
    // while it exits cannot leave them behind. Nothing may be downloaded
    // afterwards.
    static void removeProcessFolders();

    // The local path for `address`. `lastSegment` is the address's last
    // segment as the item computes it. Empty when the folder is unusable.
    QString localFileFor(const QString &collection, const QString &lastSegment, const QString &address);

    // The name part of a local file: invalid and path characters replaced,
    // reserved device names defused, length bounded.
    static QString safeFileName(const QString &name);

    // Opens `filePath` for an atomic write: until commit() the old content
    // stays, and a failed write leaves no half-written file. A link planted at
    // that name is replaced by the file, never followed. nullptr on failure.
    static std::unique_ptr<AtomicFile> createFile(const QString &filePath);

    // Writes `data` under `filePath` atomically (see createFile).
    static bool writeFile(const QString &filePath, const QByteArray &data);

private:
    QString m_base;
    QString m_path;
    QString m_error;
    QHash<QString, QString> m_addressOfName; // lower-cased file name -> address that owns it
    QHash<QString, QString> m_nameOfAddress; // address (with collection) -> file name
    QHash<QString, qsizetype> m_nextNumber;  // lower-cased wanted name -> the number to try next
};
