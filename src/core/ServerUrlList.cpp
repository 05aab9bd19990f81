/*
 * Reads, edits and writes the remembered server URLs, kept per host version in the settings store
 * as one text with entries separated by carriage returns. load splits the stored text into
 * entries, while normalize and compose shape the value that Next stores. update sends merge the
 * text as it is stored at write time, so URLs added meanwhile by other runs survive. Every store
 * access catches any exception and answers with an empty list or false.
 */
#include "core/ServerUrlList.h"

#include "platform/SettingsStore.h"

#include <QHash>

namespace ServerUrlList {

namespace {
const QString kValueName = QStringLiteral("URL");
const QChar kCarriageReturn = u'\r';

QStringList entriesOf(const qvRegUtils::StoredText &stored)
{
    // Only the first `length` characters of the stored text count; anything after them is ignored.
    const QString list = stored.text.left(stored.length);
    if (list.isEmpty())
        return {};
    QStringList entries = list.split(kCarriageReturn);
    // "a\rb\r" splits into a, b and an empty last piece, which is dropped here; "a\r\rb" keeps its
    // empty middle entry.
    if (list.endsWith(kCarriageReturn))
        entries.removeLast();
    return entries;
}
} // namespace

QString keyFor(qint16 hostVersion)
{
    // Only 11 and 10 get their own key; 9, 0 or any other value maps to "9.0".
    const QString version = hostVersion == 11 ? QStringLiteral("11.0")
        : hostVersion == 10                   ? QStringLiteral("10.0")
                                              : QStringLiteral("9.0");
    return QStringLiteral("Software\\Microsoft\\Office\\") + version + QStringLiteral("\\PowerPoint\\Addins\\Vellora");
}

QStringList load(qint16 hostVersion)
{
    try {
        return entriesOf(qvRegUtils::qvRegStrRead(keyFor(hostVersion), kValueName));
    } catch (...) {
        return {};
    }
}

QString normalize(const QString &typed)
{
    // "HTTP://host" or "https://host" typed by a user names its scheme
    // already; putting "http://" in front of it would give an address no
    // server answers.
    for (const QString &scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        if (typed.startsWith(scheme, Qt::CaseInsensitive))
            return scheme + typed.mid(scheme.size());
    }
    return QStringLiteral("http://") + typed;
}

QString compose(const QStringList &entries, const QString &url)
{
    QString list;
    bool known = false;
    for (const QString &entry : entries) {
        list += entry + kCarriageReturn;
        // The comparison is exact and case-sensitive: with entries a and b, url b gives "a\rb\r"
        // and url c gives "a\rb\rc".
        known = known || entry == url;
    }
    if (!known)
        list += url;
    return list;
}

bool save(qint16 hostVersion, const QStringList &entries, const QString &url)
{
    try {
        return qvRegUtils::qvRegStrWrite(keyFor(hostVersion), kValueName, compose(entries, url));
    } catch (...) {
        return false;
    }
}

QStringList merge(const QStringList &loaded, const QStringList &kept, const QStringList &current)
{
    // If nothing changed the store since the run read it, the run's own edit is the answer, order
    // included.
    if (current == loaded)
        return kept;
    // Per entry: how many more the run keeps than it loaded (negative: deleted).
    QHash<QString, qsizetype> balance;
    // Example: loaded a,b,b and kept a,b,c give a:0, b:-1, c:+1; with current a,b,b,d the first b
    // is skipped, giving a,b,d, then c is appended.
    for (const QString &entry : loaded)
        --balance[entry];
    for (const QString &entry : kept)
        ++balance[entry];
    QStringList merged;
    for (const QString &entry : current) {
        const auto found = balance.find(entry);
        if (found != balance.end() && *found < 0)
            ++*found;
        else
            merged.append(entry);
    }
    for (const QString &entry : kept) {
        const auto found = balance.find(entry);
        // Every kept entry was inserted into balance, so find always succeeds; counting down
        // appends each surplus copy once, in kept's order.
        if (*found > 0) {
            --*found;
            merged.append(entry);
        }
    }
    return merged;
}

bool update(qint16 hostVersion, const QStringList &loaded, const QStringList &kept, const QString &url)
{
    try {
        // The callback receives the text stored at write time and returns the value to write in
        // its place.
        return qvRegUtils::qvRegStrUpdate(keyFor(hostVersion), kValueName, [&](const qvRegUtils::StoredText &now) {
            return compose(merge(loaded, kept, entriesOf(now)), url);
        });
    } catch (...) {
        return false;
    }
}

} // namespace ServerUrlList
