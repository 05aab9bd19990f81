#pragma once

// Helpers shared by the collection and item tests.

#include "platform/NumberedError.h"
#include "platform/Prompt.h"
#include "platform/WorkingFolder.h"
#include "ErrorOf.h"
#include "RecordingPrompt.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

namespace ItemsTest {

// The number of the NumberedError that `call` raises, 0 when it raises none
// (CancelledRequest when it was cancelled).
template<class Call>
qint32 errorNumberOf(Call &&call)
{
    return errorOf(std::forward<Call>(call));
}

// A message as "text|title|buttons|icon", so that a failed comparison shows
// every part of every message.
inline QString describe(const QString &text, const QString &title, Prompt::Buttons buttons, Prompt::Icon icon)
{
    const QString buttonText = buttons == Prompt::Buttons::Ok ? QStringLiteral("OK") : QStringLiteral("YesNo");
    const QString iconText = icon == Prompt::Icon::Exclamation ? QStringLiteral("exclamation") : QStringLiteral("none");
    return text + u'|' + title + u'|' + buttonText + u'|' + iconText;
}

inline QStringList describe(const RecordingPrompt &prompt)
{
    QStringList lines;
    for (const RecordingPrompt::Message &m : prompt.messages())
        lines.append(describe(m.text, m.title, m.buttons, m.icon));
    return lines;
}

// A failure message: exclamation icon, OK button.
inline QString failure(const QString &text, const QString &title = QStringLiteral("Error"))
{
    return describe(text, title, Prompt::Buttons::Ok, Prompt::Icon::Exclamation);
}

// Points the working folder (and every other temporary file of the process)
// into a folder of the test's own. Must run before the first item is made.
// The process's folders go before the folder does: a lock file removed from
// under the process would make Qt warn when the process lets go of it.
class PrivateTempDir
{
public:
    PrivateTempDir()
    {
        qputenv("TMPDIR", m_dir.path().toLocal8Bit());
    }
    ~PrivateTempDir() { WorkingFolder::removeProcessFolders(); }
    PrivateTempDir(const PrivateTempDir &) = delete;
    PrivateTempDir &operator=(const PrivateTempDir &) = delete;
    QString path() const { return m_dir.path(); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// Points the temporary directory at a plain file, so that no folder can be
// made inside it. Must run before the first item is made.
class UnusableTempDir
{
public:
    UnusableTempDir()
    {
        const QString notAFolder = m_dir.filePath(QStringLiteral("plain-file"));
        QFile file(notAFolder);
        m_valid = m_dir.isValid() && file.open(QIODevice::WriteOnly);
        qputenv("TMPDIR", notAFolder.toLocal8Bit());
    }
    bool isValid() const { return m_valid; }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

using TestFiles::DataFolder;

} // namespace ItemsTest
