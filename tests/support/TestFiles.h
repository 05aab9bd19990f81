#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace TestFiles {

// The bytes of a file; a file that cannot be read gives a marker naming it,
// so that it never compares equal to an empty file.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + path.toUtf8() + '>');
}

// A temporary data folder for the sample server, removed with the object.
class DataFolder
{
public:
    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }

    // `path` is relative to the root and begins with "/", like a request path.
    bool write(const QString &path, const QByteArray &bytes) const
    {
        const QString file = m_dir.path() + path;
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return false;
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }
    bool write(const QString &path, const QString &text) const { return write(path, text.toUtf8()); }

private:
    QTemporaryDir m_dir;
};

} // namespace TestFiles
