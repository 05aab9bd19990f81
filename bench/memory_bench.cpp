// vellora-memory-bench: the peak memory of the whole unattended import of the
// bundled sample favourites when the server answers hostile sizes: a 2 GiB
// object or thumbnail (made by the server as it is sent, so nothing of that
// size is stored but the downloads), a 512 MiB description or My Favorites
// page, a compressed description that inflates to 1 GiB, a 512 MiB compound
// document, and, when asked for, header lines without end. Each is set against the same import without
// them.

#include "BenchProcesses.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

struct Scenario
{
    QString name;
    QStringList faults; // --fault options of the sample server
};

std::optional<Usage> runImport(const QString &serverProgram, const QString &importProgram, const QStringList &faults,
                               QTextStream &err)
{
    // A temporary folder of its own: the downloads (and the copies the host
    // writes) of a 2 GiB object go there, and with it.
    QTemporaryDir work;
    QStringList serverArguments;
    for (const QString &fault : faults)
        serverArguments << QStringLiteral("--fault") << fault;
    ServerProcess server(serverProgram, serverArguments);
    if (server.url().isEmpty()) {
        err << "The sample server did not start." << Qt::endl;
        return std::nullopt;
    }
    return measureImport(importProgram, server.url(), work.path());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Measures the peak resident memory of vellora-import --unattended over the bundled sample "
        "favourites when the sample server answers hostile sizes, against the same import without them."));
    parser.addHelpOption();
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("Size of the large object and thumbnail in MiB (default 2048)."),
                                  QStringLiteral("MiB"), QStringLiteral("2048"));
    const QCommandLineOption textSize(QStringLiteral("text-size"),
                                      QStringLiteral("Size of the large text answers and compound document in MiB (default 512)."),
                                      QStringLiteral("MiB"), QStringLiteral("512"));
    const QCommandLineOption importProgram = importProgramOption();
    const QCommandLineOption serverProgram = serverProgramOption();
    parser.addOptions({size, textSize, importProgram, serverProgram});
    parser.process(app);

    const qint64 mebibyte = 1024 * 1024;
    const QString large = QString::number(parser.value(size).toLongLong() * mebibyte);
    const QString largeText = QString::number(parser.value(textSize).toLongLong() * mebibyte);
    const QString object = QStringLiteral("/maps/image/zurich-1850.jpg");
    const QString thumbnail = QStringLiteral("/maps/thumbs/zurich-1850.png");
    const QString description = QStringLiteral("/cgi-bin/desc.exe?QELPROOT=/maps&QELPSHOWHIDE=yes&QELPPTR=101");
    const QString favorites = QStringLiteral("/cgi-bin/getfavorites.exe");
    const QString compound = QStringLiteral("/rarebooks/cpd/herbal.xml");
    QList<Scenario> scenarios{
        {QStringLiteral("no fault"), {}},
        {QStringLiteral("%1 MiB object").arg(parser.value(size)), {object + QStringLiteral("=large-body:") + large}},
        {QStringLiteral("%1 MiB thumbnail").arg(parser.value(size)),
         {thumbnail + QStringLiteral("=large-body:") + large}},
        {QStringLiteral("%1 MiB description").arg(parser.value(textSize)),
         {description + QStringLiteral("=large-body:") + largeText}},
        {QStringLiteral("%1 MiB My Favorites page").arg(parser.value(textSize)),
         {favorites + QStringLiteral("=large-body:") + largeText}},
        {QStringLiteral("description, gzip bomb of 1 GiB"), {description + QStringLiteral("=gzip:bomb")}},
        {QStringLiteral("My Favorites page, endless headers"), {favorites + QStringLiteral("=endless-headers")}},
        {QStringLiteral("%1 MiB compound document").arg(parser.value(textSize)),
         {compound + QStringLiteral("=padded:") + largeText}},
    };

    out << "Peak resident memory of vellora-import --unattended over the sample favourites.\n"
        << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("answer"), -40)
               .arg(QStringLiteral("exit"), 5)
               .arg(QStringLiteral("wall s"), 8)
               .arg(QStringLiteral("peak MB"), 8)
               .arg(QStringLiteral("vs none"), 8)
        << Qt::flush;
    long baseline = 0;
    for (const Scenario &scenario : std::as_const(scenarios)) {
        const auto usage = runImport(parser.value(serverProgram), parser.value(importProgram), scenario.faults, err);
        if (!usage)
            return 1;
        if (scenario.faults.isEmpty())
            baseline = usage->peakKilobytes;
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(scenario.name, -40)
                   .arg(usage->exitCode, 5)
                   .arg(usage->wallSeconds, 8, 'f', 1)
                   .arg(double(usage->peakKilobytes) / 1024.0, 8, 'f', 1)
                   .arg(QString::asprintf("%+.1f", double(usage->peakKilobytes - baseline) / 1024.0), 8)
            << Qt::flush;
    }
    return 0;
}
