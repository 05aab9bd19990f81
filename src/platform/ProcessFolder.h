#pragma once

#include <QString>

#include <memory>

class QLockFile;

// A folder that belongs to the running process. It stands next to a lock
// file ("<folder>.lock", QLockFile) that the process takes before the folder
// is made and holds while it lives: the file names the process, and the
// system drops the lock when the process dies. The folder goes, and then its
// lock, when the object does. A folder whose process died without removing
// it keeps a lock file that nobody holds any more; removeAbandoned() takes
// both away. A folder whose lock a live process holds is never touched, and
// neither is one without a lock file, which no process of ours has made.
class ProcessFolder
{
public:
    // Makes "<parent>/<prefix><random>" with `mode` (mkdir's rights, the
    // umask applied). nullptr when it cannot be made; `error` says why.
    static std::unique_ptr<ProcessFolder> create(const QString &parent, const QString &prefix, int mode,
                                                 QString *error);
    ~ProcessFolder();
    ProcessFolder(const ProcessFolder &) = delete;
    ProcessFolder &operator=(const ProcessFolder &) = delete;

    QString path() const { return m_path; }

    // The folder is not removed when the object goes (it has been renamed
    // into its final place, say); the lock is released all the same.
    void keep() { m_keep = true; }

    // Removes from `parent` every "<prefix>..." folder of this user whose
    // lock file no live process holds, and those lock files.
    static void removeAbandoned(const QString &parent, const QString &prefix);

private:
    ProcessFolder(QString path, std::unique_ptr<QLockFile> lock);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_keep = false;
};
