// vellora-fanout-bench: the cost of favourites whose compound objects have
// pages that are compound objects in turn, a few a level, each level at an
// address of its own, down past the nesting limit. It runs the whole
// unattended import against a sample server serving such favourites, for
// several numbers of them, and shows what the run asked of the server, how
// long it took and its peak memory: what the pages of one import may cost,
// however many favourites fan out.

#include "BenchProcesses.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Levels of documents, each the pages of the one before; deeper than the
// nesting a run reads, so that every chain ends at that limit.
constexpr int kLevels = 10;

QString levelPath(int level)
{
    return QStringLiteral("/a/cpd/level-%1.xml").arg(level);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A data folder of one collection whose favourites are all the first level.
bool writeData(const QString &root, int favorites, int perLevel)
{
    bool ok = writeFile(root + QStringLiteral("/catalog.txt"), ">Catalog\n/a\tFan-out\tx\n")
        && writeFile(root + QStringLiteral("/a/index/etc/config.txt"), "Title:title:a:b:c:d:SEARCH:SHOW:x\n")
        && writeFile(root + QStringLiteral("/a/desc/1.xml"), "<record><title>A page</title></record>")
        && writeFile(root + QStringLiteral("/a/thumb/1.png"), "thumbnail")
        && writeFile(root + QStringLiteral("/a/image/1.jpg"), "image");
    for (int level = 1; level <= kLevels; ++level) {
        const QByteArray page = level < kLevels ? levelPath(level + 1).toUtf8() : QByteArray("/a/image/1.jpg");
        QByteArray xml = "<compoundobject><type>Monograph</type>";
        for (int i = 0; i < perLevel; ++i)
            xml += "<leafurl>" + page + "</leafurl>QELPPTR=1</leafdesc>";
        ok = ok && writeFile(root + levelPath(level), xml + "</compoundobject>");
    }
    QByteArray lines;
    for (int i = 0; i < favorites; ++i)
        lines += levelPath(1).toUtf8() + " /a/thumb/1.png 1\n";
    return ok && writeFile(root + QStringLiteral("/favorites.txt"), lines);
}

int linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(file.readAll().count('\n'));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs vellora-import --unattended over favourites whose compound objects have compound pages "
        "down past the nesting limit, and shows the requests, wall time and peak memory of each run."));
    parser.addHelpOption();
    const QCommandLineOption favorites(QStringLiteral("favorites"),
                                       QStringLiteral("Numbers of such favourites, one run each (default 1,10,30)."),
                                       QStringLiteral("list"), QStringLiteral("1,10,30"));
    const QCommandLineOption perLevel(QStringLiteral("per-level"),
                                      QStringLiteral("Pages of each compound object (default 3)."),
                                      QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption importProgram = importProgramOption();
    const QCommandLineOption serverProgram = serverProgramOption();
    parser.addOptions({favorites, perLevel, importProgram, serverProgram});
    parser.process(app);

    out << QStringLiteral("vellora-import --unattended, compound pages %1 a level down to the nesting limit.\n")
               .arg(parser.value(perLevel))
        << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("favourites"), 10)
               .arg(QStringLiteral("exit"), 5)
               .arg(QStringLiteral("requests"), 9)
               .arg(QStringLiteral("wall s"), 8)
               .arg(QStringLiteral("peak MB"), 8)
        << Qt::flush;
    for (const QString &count : parser.value(favorites).split(u',')) {
        QTemporaryDir work;
        const QString data = work.filePath(QStringLiteral("data"));
        const QString log = work.filePath(QStringLiteral("requests.log"));
        if (!writeData(data, count.toInt(), parser.value(perLevel).toInt())) {
            err << "The data folder could not be written in " << work.path() << Qt::endl;
            return 1;
        }
        ServerProcess server(parser.value(serverProgram),
                             {QStringLiteral("--root"), data, QStringLiteral("--request-log"), log});
        if (server.url().isEmpty()) {
            err << "The sample server did not start." << Qt::endl;
            return 1;
        }
        const auto usage = measureImport(parser.value(importProgram), server.url(), work.path());
        server.stop(); // writes the request log
        if (!usage)
            return 1;
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(count.toInt(), 10)
                   .arg(usage->exitCode, 5)
                   .arg(linesOf(log), 9)
                   .arg(usage->wallSeconds, 8, 'f', 1)
                   .arg(double(usage->peakKilobytes) / 1024.0, 8, 'f', 1)
            << Qt::flush;
    }
    return 0;
}
