#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>

class Vellora;

// Reads everything a host macro reads after a finished wizard and writes it
// into a folder: the object files, copied out of the working folder, under
// objects/, and manifest.json, every path relative to the folder. The folder
// is assembled under a temporary name next to it and renamed at the end, so
// a failed or interrupted import leaves nothing behind.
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

private:
    QJsonObject readItem(qint32 index);
    QJsonValue copyObject(const QString &localPath);
    static QJsonArray metadataOf(const QStringList &fieldNames, const std::function<QString(qint32)> &valueAt);

    Vellora &m_vellora;
    QString m_server;
    std::function<bool()> m_interrupted;
    QString m_staging;
    QHash<QString, QString> m_copied; // local path -> path inside the folder
    Outcome m_outcome;
};
