#include "ServerCommandLine.h"

#include <QCommandLineParser>

namespace {

bool readNumber(const QString &text, int minimum, int maximum, int *number)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return false;
    *number = value;
    return true;
}

} // namespace

ServerCommandLine parseServerCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves a Vellora collection from a data folder (or a generated data set) over HTTP.\n"
        "The first line written to standard output is the base URL being served."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption root(QStringLiteral("root"),
        QStringLiteral("Data folder to serve (default: $VELLORA_SAMPLE_DATA, else the bundled data/sample)."),
        QStringLiteral("DIR"));
    const QCommandLineOption host(QStringLiteral("host"),
        QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("HOST"),
        QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"),
        QStringLiteral("Port to listen on; 0 picks a free one (default 0)."), QStringLiteral("PORT"),
        QStringLiteral("0"));
    const QCommandLineOption synthetic(QStringLiteral("synthetic"),
        QStringLiteral("Serve a generated data set of N favourites instead of a folder."),
        QStringLiteral("N"));
    const QCommandLineOption collections(QStringLiteral("collections"),
        QStringLiteral("Number of collections of the generated data set (default 4)."),
        QStringLiteral("K"), QStringLiteral("4"));
    const QCommandLineOption delayAll(QStringLiteral("delay-all"),
        QStringLiteral("Hold every answer MS milliseconds, like a network round trip."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption fault(QStringLiteral("fault"),
        QStringLiteral("Misbehave for a request target (path, or path?query); repeatable. "
                       "KIND: delay:MS, empty, status:CODE, close-mid-body, slow-body, "
                       "paced:BYTES_PER_TICK, redirect:LOCATION, body:TEXT, gzip[:FLAW], deflate[:FLAW] "
                       "(FLAW: unasked, cut, close-mid-body, junk, bad-checksum, bomb), challenge, early-hints, endless-hints, "
                       "endless-headers, "
                       "huge-header:BYTES, large-headers:BYTES, large-body:BYTES, reset, reset-mid-body, "
                       "garbage:BYTES, invalid-utf8."),
        QStringLiteral("TARGET=KIND[:ARG]"));
    const QCommandLineOption requestLog(QStringLiteral("request-log"),
        QStringLiteral("When the server stops, write the request targets it received to FILE, "
                       "one per line, in arrival order."),
        QStringLiteral("FILE"));
    parser.addOptions({help, root, host, port, synthetic, collections, delayAll, fault, requestLog});

    ServerCommandLine result;
    result.helpText = parser.helpText();
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.helpRequested = true;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return result;
    }

    ServerOptions &options = result.options;
    options.root = parser.value(root);
    options.host = parser.value(host);
    options.requestLogFile = parser.value(requestLog);
    int number = 0;
    if (!readNumber(parser.value(port), 0, 65535, &number)) {
        result.error = QStringLiteral("Invalid port: %1").arg(parser.value(port));
        return result;
    }
    options.port = quint16(number);
    if (parser.isSet(synthetic)) {
        if (!readNumber(parser.value(synthetic), 0, 10'000'000, &options.syntheticFavorites)) {
            result.error = QStringLiteral("Invalid --synthetic count: %1").arg(parser.value(synthetic));
            return result;
        }
    }
    if (!readNumber(parser.value(collections), 1, 100'000, &options.syntheticCollections)) {
        result.error = QStringLiteral("Invalid --collections count: %1").arg(parser.value(collections));
        return result;
    }
    if (!readNumber(parser.value(delayAll), 0, 3'600'000, &options.delayAllMs)) {
        result.error = QStringLiteral("Invalid --delay-all: %1").arg(parser.value(delayAll));
        return result;
    }
    const QStringList faultTexts = parser.values(fault);
    for (const QString &text : faultTexts) {
        const auto parsed = parseFaultOption(text);
        if (!parsed) {
            result.error = QStringLiteral("Invalid --fault: %1").arg(text);
            return result;
        }
        options.faults.append(*parsed);
    }
    if (!options.root.isEmpty() && options.syntheticFavorites >= 0) {
        result.error = QStringLiteral("--root and --synthetic exclude each other.");
        return result;
    }
    return result;
}
