#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The pictures of make_pictures.py, written into a temporary folder once per
// test program: one of every format and kind a collection holds, each (but
// the broken ones) showing red, green, blue and white quadrants.
class PictureSamples
{
public:
    // Empty when they were written; else what went wrong.
    QString write()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        QProcess python;
        python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MAKE_PICTURES_SCRIPT), m_dir.path()});
        if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            return QStringLiteral("make_pictures.py failed (it needs python3-pil): ") + python.errorString();
        return {};
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
