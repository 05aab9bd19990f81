/*
 * Turns what a finished import run left into a form in which two runs compare, then lists how two
 * such forms differ. read replaces the output folder and the server's host with placeholders in
 * the messages, the output and manifest.json, and reads every file below the output folder. It
 * also sorts the request targets. differencesBetween then compares two outcomes field by field and
 * gives one line per difference. Read each run before comparing them.
 */
#include "ImportOutcome.h"

#include <QDirIterator>
#include <QFile>
#include <QUrl>

namespace {

QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // Keys are relative to `folder`; the extra character skips the separator. A file that
        // cannot be opened still appears, with the bytes "?".
        files.insert(path.mid(folder.size() + 1), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return files;
}

QMap<QString, int> countsOf(const QStringList &requests)
{
    QMap<QString, int> counts;
    // Duplicates count, so a target asked three times maps to 3.
    for (const QString &request : requests)
        ++counts[request];
    return counts;
}

// The first line where two lists part, for a report.
QString firstDifference(const QStringList &ahead, const QStringList &sequential)
{
    for (qsizetype i = 0; i < qMax(ahead.size(), sequential.size()); ++i) {
        if (ahead.value(i) != sequential.value(i)) {
            return QStringLiteral("line %1: \"%2\" against \"%3\"")
                .arg(i + 1)
                .arg(ahead.value(i), sequential.value(i));
        }
    }
    // Empty only when the lists are equal.
    return {};
}

} // namespace

ImportOutcome ImportOutcome::read(const ImportRun::Result &run, const QString &serverUrl, const QString &out,
                                  QStringList requests)
{
    const QString host = QUrl(serverUrl).authority();
    // `text` is taken by value, so replace edits a copy and the caller's string stays as it was.
    const auto alike = [&](QString text) {
        return text.replace(out, QStringLiteral("<out>")).replace(host, QStringLiteral("<host>"));
    };
    ImportOutcome outcome;
    outcome.exitCode = run.exitCode;
    for (const QString &line : run.messages)
        outcome.messages << alike(line);
    outcome.output = alike(run.output);
    outcome.files = filesBelow(out);
    // Only manifest.json is rewritten; every other file is compared with its bytes as written.
    const auto manifest = outcome.files.find(QStringLiteral("manifest.json"));
    if (manifest != outcome.files.end())
        *manifest = alike(QString::fromUtf8(*manifest)).toUtf8();
    // Sorting makes the order in which concurrent fetches arrived irrelevant.
    requests.sort();
    outcome.requests = requests;
    return outcome;
}

QStringList differencesBetween(const ImportOutcome &ahead, const ImportOutcome &sequential)
{
    QStringList differences;
    if (ahead.exitCode != sequential.exitCode)
        differences << QStringLiteral("exit status %1 against %2").arg(ahead.exitCode).arg(sequential.exitCode);
    if (ahead.messages != sequential.messages)
        differences << QStringLiteral("messages, %1").arg(firstDifference(ahead.messages, sequential.messages));
    if (ahead.output != sequential.output)
        differences << QStringLiteral("output \"%1\" against \"%2\"").arg(ahead.output.trimmed(), sequential.output.trimmed());
    const QStringList aheadFiles = ahead.files.keys();
    const QStringList sequentialFiles = sequential.files.keys();
    // QMap keys come sorted, so equal file sets give equal lists.
    if (aheadFiles != sequentialFiles)
        differences << QStringLiteral("files, %1").arg(firstDifference(aheadFiles, sequentialFiles));
    for (auto file = ahead.files.cbegin(); file != ahead.files.cend(); ++file) {
        const auto other = sequential.files.constFind(file.key());
        // Only files both runs have are compared byte for byte; missing or extra ones were
        // reported through the key lists.
        if (other != sequential.files.cend() && *other != file.value())
            differences << QStringLiteral("the bytes of %1").arg(file.key());
    }
    const QMap<QString, int> asked = countsOf(sequential.requests);
    const QMap<QString, int> askedAhead = countsOf(ahead.requests);
    for (auto request = askedAhead.cbegin(); request != askedAhead.cend(); ++request) {
        // Only more answers ahead count as a difference. A target absent from the sequential run
        // counts 0 there, so ahead 2 against none reads "answered 2 times against 0".
        if (request.value() > asked.value(request.key()))
            differences << QStringLiteral("%1 answered %2 times against %3")
                               .arg(request.key())
                               .arg(request.value())
                               .arg(asked.value(request.key()));
    }
    return differences;
}
