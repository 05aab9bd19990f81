#include "core/ObjectSizeLimit.h"

#include "core/ServerUrlList.h"
#include "platform/SettingsStore.h"
#include "platform/http/HttpLimits.h"

namespace ObjectSizeLimit {

qint64 load(qint16 hostVersion)
{
    // A value beyond what a file can hold means no limit in practice.
    constexpr qint64 mostMiB = qint64(1) << 40;
    try {
        bool ok = false;
        const qint64 mib = qvRegUtils::qvRegStrRead(ServerUrlList::keyFor(hostVersion), ValueName).text.trimmed().toLongLong(&ok);
        if (ok && mib > 0)
            return qMin(mib, mostMiB) * 1024 * 1024;
    } catch (...) {
        // An unreadable store has told the user already; the default holds.
    }
    return HttpLimits::DefaultByteAnswerLimit;
}

} // namespace ObjectSizeLimit
