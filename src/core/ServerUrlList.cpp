#include "core/ServerUrlList.h"

#include "platform/SettingsStore.h"

namespace ServerUrlList {

namespace {
const QString kValueName = QStringLiteral("URL");
const QChar kCarriageReturn = u'\r';
} // namespace

QString keyFor(qint16 hostVersion)
{
    const QString version = hostVersion == 11 ? QStringLiteral("11.0")
        : hostVersion == 10                   ? QStringLiteral("10.0")
                                              : QStringLiteral("9.0");
    return QStringLiteral("Software\\Microsoft\\Office\\") + version + QStringLiteral("\\PowerPoint\\Addins\\Vellora");
}

QStringList load(qint16 hostVersion)
{
    try {
        const qvRegUtils::StoredText stored = qvRegUtils::qvRegStrRead(keyFor(hostVersion), kValueName);
        const QString list = stored.text.left(stored.length);
        if (list.isEmpty())
            return {};
        QStringList entries = list.split(kCarriageReturn);
        if (list.endsWith(kCarriageReturn))
            entries.removeLast();
        return entries;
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

} // namespace ServerUrlList
