// vellora-naming-bench: times the choice of local file names in the working
// folder for many addresses, when their last segments all differ and when
// they are all the same (every favourite's object at /c/image/<i>/x.png),
// short or cut at the length limit.

#include "platform/WorkingFolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

// Milliseconds for `count` names from a fresh working folder.
double timeNames(int count, const std::function<QString(int)> &segmentOf)
{
    QTemporaryDir base;
    WorkingFolder folder(base.path());
    folder.path(); // the folder is made before the clock starts
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= count; ++i) {
        const QString segment = segmentOf(i);
        folder.localFileFor(QStringLiteral("Synthetic Collection 1"), segment,
                            QStringLiteral("http://127.0.0.1/synth1/image/%1/").arg(i) + segment);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the naming of downloads in the working folder."));
    parser.addHelpOption();
    const QCommandLineOption counts(QStringLiteral("counts"), QStringLiteral("Numbers of addresses, comma-separated."),
                                    QStringLiteral("list"), QStringLiteral("2000,6000,20000"));
    parser.addOption(counts);
    parser.process(app);

    const QString longSegment = QString(600, u'L') + QStringLiteral(".png");
    QTextStream out(stdout);
    out << "addresses  distinct (ms)  shared x.png (ms)  shared 600-char segment (ms)\n";
    for (const QString &text : parser.value(counts).split(u',')) {
        const int count = text.toInt();
        if (count <= 0)
            continue;
        const double distinct = timeNames(count, [](int i) { return QStringLiteral("%1.png").arg(i); });
        const double shared = timeNames(count, [](int) { return QStringLiteral("x.png"); });
        const double sharedLong = timeNames(count, [&longSegment](int) { return longSegment; });
        out << QStringLiteral("%1  %2  %3  %4\n")
                   .arg(count, 9)
                   .arg(distinct, 13, 'f', 1)
                   .arg(shared, 17, 'f', 1)
                   .arg(sharedLong, 28, 'f', 1);
        out.flush();
    }
    return 0;
}
