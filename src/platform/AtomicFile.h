#pragma once

#include <QString>
#include <QTemporaryFile>

// A file written in one piece: the bytes go to a hidden temporary file next
// to the final name, and commit() puts it in place under that name. Until
// then the old content stays; a file dropped without commit leaves nothing
// behind, and no half-written file ever stands under the final name. A link
// standing at the final name is replaced, never followed.
//
// Unlike QSaveFile it does not force the bytes to disk: the downloads it
// holds can always be fetched again, and a flush to disk per file would cost
// more than the download itself.
class AtomicFile : public QTemporaryFile
{
public:
    explicit AtomicFile(const QString &finalPath);
    ~AtomicFile() override;

    // Takes the file at `path`, on the same disk, as all its content, in
    // place of a copy: nothing more may be written after. False (and the
    // file untouched) when it cannot be moved here.
    bool adopt(const QString &path);
    // Drops what was written; commit() then fails.
    void cancelWriting() { m_cancelled = true; }
    // Puts the file in place under its final name; false when anything went wrong.
    bool commit();

private:
    QString m_finalPath;
    bool m_cancelled = false;
};
