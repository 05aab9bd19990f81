#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <filesystem>
#include <functional>

class Vellora;

// Reads everything a host macro reads after a finished wizard and writes it
// into a folder: the object files, copied out of the working folder, under
// objects/, and manifest.json, every path relative to the folder. The folder
// is assembled under a hidden name next to it (a ProcessFolder) and renamed
// at the end, so a failed or interrupted import leaves nothing behind, and
// one killed on the way leaves a folder that the next run removes. The
// folder and its files get the rights the user's umask gives.
class ImportWriter
{
public:
    struct Outcome
    {
        bool written = false;
        QString error;     // why nothing was written (empty when interrupted)
        int items = 0;
        int files = 0;
        int missingFiles = 0; // objects that could not be downloaded
    };

    ImportWriter(Vellora &vellora, QString server, std::function<bool()> interrupted);

    Outcome write(const QString &outDir);

    // Removes what runs into the same parent folder left when they were
    // killed; never the folder of a run still under way.
    static void removeLeftovers(const QString &outDir);

private:
    bool interrupted() const;
    QJsonObject readItem(qint32 index);
    // Raises the full-disk failure when `size` bytes of object `name` do not fit.
    void throwIfNoRoom(const QString &name, qint64 size) const;
    QJsonValue copyObject(const QString &localPath);
    static QJsonArray metadataOf(const QStringList &fieldNames, const std::function<QString(qint32)> &valueAt);

    Vellora &m_vellora;
    QString m_server;
    std::function<bool()> m_interrupted;
    QString m_staging;
    QString m_parent; // the folder the output folder goes into, as messages name it
    std::filesystem::perms m_fileRights = std::filesystem::perms::none; // of a new file
    QHash<QString, QString> m_copied; // local path -> path inside the folder
    Outcome m_outcome;
};
