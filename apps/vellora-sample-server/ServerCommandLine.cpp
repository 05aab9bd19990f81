/*
 * Turns the sample server's argument list into a ServerOptions value or an error message, and
 * always carries the help text along. parseServerCommandLine declares every option on a
 * QCommandLineParser, then reads and checks the values one by one, returning at the first bad one.
 * Whole numbers go through readNumber, and fault, connection-fault and chaos texts go to the Fault
 * and ChaosPlan parsers. Callers check helpRequested first, then error; the options are complete
 * only when both are unset.
 */
#include "ServerCommandLine.h"

#include <QCommandLineParser>

namespace {

// Accepts only text that toInt reads as an integer within minimum to maximum, both ends included.
// On failure *number is left untouched, so the caller's default stands. For example, "70000"
// against 0..65535 is refused.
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
        QStringLiteral("Misbehave for a request target (path, or path?query); repeatable. KIND: %1.")
            .arg(Fault::commandLineKinds()),
        QStringLiteral("TARGET=KIND[:ARG]"));
    const QCommandLineOption connectionFault(QStringLiteral("connection-fault"),
        QStringLiteral("Misbehave for every request on the N-th connection accepted (from 1), whatever "
                       "its target, e.g. 2=delay:200 (slow) or 2=silent (stalled); repeatable. KIND as for --fault."),
        QStringLiteral("N=KIND[:ARG]"));
    const QCommandLineOption chaos(QStringLiteral("chaos"),
        QStringLiteral("Give each request a fault with probability RATE (0 to 1), drawn by a hash of SEED, "
                       "its target and how many times that target was answered: the same in every run."),
        QStringLiteral("SEED:RATE"));
    const QCommandLineOption requestLog(QStringLiteral("request-log"),
        QStringLiteral("When the server stops, write the request targets it received to FILE, "
                       "one per line, in arrival order, each followed by \" attempt N\" (one more than the times its target "
                       "was answered before) and by \" unanswered\" when it was never answered."),
        QStringLiteral("FILE"));
    parser.addOptions({help, root, host, port, synthetic, collections, delayAll, fault, connectionFault, chaos, requestLog});

    ServerCommandLine result;
    // Filled before parsing so that an error return still has it; main prints it after the
    // message.
    result.helpText = parser.helpText();
    // parse() rather than process(): errors and --help come back in the result instead of the
    // parser printing them and exiting.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.helpRequested = true;
        return result;
    }
    // No positional arguments are taken; the error names the first stray one.
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return result;
    }

    ServerOptions &options = result.options;
    options.root = parser.value(root);
    options.host = parser.value(host);
    options.requestLogFile = parser.value(requestLog);
    int number = 0;
    // --port defaults to "0", so there is always a value to check; 0 lets the server pick a free
    // port.
    if (!readNumber(parser.value(port), 0, 65535, &number)) {
        result.error = QStringLiteral("Invalid port: %1").arg(parser.value(port));
        return result;
    }
    options.port = quint16(number);
    // --synthetic has no default and is read only when given. Otherwise syntheticFavorites stays
    // -1, which main takes as "serve a folder". A count of 0 is accepted and gives a set with no
    // favourites.
    if (parser.isSet(synthetic)) {
        if (!readNumber(parser.value(synthetic), 0, 10'000'000, &options.syntheticFavorites)) {
            result.error = QStringLiteral("Invalid --synthetic count: %1").arg(parser.value(synthetic));
            return result;
        }
    }
    // Read even without --synthetic, so a bad --collections is refused either way; at least one
    // collection is required.
    if (!readNumber(parser.value(collections), 1, 100'000, &options.syntheticCollections)) {
        result.error = QStringLiteral("Invalid --collections count: %1").arg(parser.value(collections));
        return result;
    }
    if (!readNumber(parser.value(delayAll), 0, 3'600'000, &options.delayAllMs)) {
        result.error = QStringLiteral("Invalid --delay-all: %1").arg(parser.value(delayAll));
        return result;
    }
    const QStringList faultTexts = parser.values(fault);
    // Each repetition of --fault is parsed on its own, and the order given is kept.
    for (const QString &text : faultTexts) {
        const auto parsed = parseFaultOption(text);
        if (!parsed) {
            result.error = QStringLiteral("Invalid --fault: %1").arg(text);
            return result;
        }
        options.faults.append(*parsed);
    }
    const QStringList connectionFaultTexts = parser.values(connectionFault);
    for (const QString &text : connectionFaultTexts) {
        // Splits at the first '=': "2=delay:200" gives equals 1, connection 2 and fault text
        // "delay:200". Without '=', equals is -1; text with none, or with nothing before it such
        // as "=silent", fails the check below.
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        bool numberOk = false;
        const qint64 connection = text.left(equals).toLongLong(&numberOk);
        const auto parsed = Fault::fromText(text.mid(equals + 1));
        // Connections count from 1, so 0 and negative numbers are refused along with unreadable
        // ones.
        if (equals <= 0 || !numberOk || connection < 1 || !parsed) {
            result.error = QStringLiteral("Invalid --connection-fault: %1").arg(text);
            return result;
        }
        options.connectionFaults.append({connection, *parsed});
    }
    // ChaosPlan::fromText yields an empty optional for text it cannot read, and that is reported
    // as an error.
    if (parser.isSet(chaos)) {
        options.chaos = ChaosPlan::fromText(parser.value(chaos));
        if (!options.chaos) {
            result.error = QStringLiteral("Invalid --chaos: %1").arg(parser.value(chaos));
            return result;
        }
    }
    // Checked last, once every value has been read. An empty --root value counts as not given, but
    // --synthetic 0 still counts as given.
    if (!options.root.isEmpty() && options.syntheticFavorites >= 0) {
        result.error = QStringLiteral("--root and --synthetic exclude each other.");
        return result;
    }
    return result;
}
