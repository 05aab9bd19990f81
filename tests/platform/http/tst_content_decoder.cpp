// The decoder of compressed answers: what decodes completely, fed whole or a
// byte at a time, and every way a stream can fail to, with its reason.

#include "platform/http/ContentDecoder.h"

#include "Compression.h"

#include <QTest>

// Registers Coding so it can be used as a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(ContentDecoder::Coding)

namespace {

using Coding = ContentDecoder::Coding;

// 29 characters repeated 200 times make 5800 bytes. The repetition keeps the compressed form far
// shorter than the text.
const QByteArray kFirst = QByteArray("the first part of an answer, ").repeated(200);
const QByteArray kSecond = QByteArray("and the second part").repeated(100);

QByteArray gzip(const QByteArray &data)
{
    return Compression::compress(data, "gzip");
}

QByteArray zlib(const QByteArray &data)
{
    return Compression::compress(data, "deflate");
}

// Deflate data without the zlib format's header and checksum, as some servers send it.
QByteArray bare(const QByteArray &data)
{
    // The zlib format wraps deflate data in a 2-byte header and a 4-byte Adler-32 trailer.
    // Dropping both leaves bare deflate.
    return zlib(data).mid(2).chopped(4);
}

// fed is false once any piece is refused. finished is true only if every piece was accepted and
// finish succeeded. failure is the decoder's reason, empty on success.
struct Outcome
{
    bool fed = false;
    bool finished = false;
    QByteArray output;
    QString failure;
};

// Feeds input in pieces of pieceSize, the last one possibly shorter: 10 bytes in pieces of 7 go as
// 7 then 3. Feeding stops at the first refused piece. The limit defaults to 1 << 20, that is
// 1048576 bytes of output.
Outcome decode(Coding coding, const QByteArray &input, int pieceSize, qint64 limit = 1 << 20)
{
    ContentDecoder decoder(coding);
    Outcome outcome;
    outcome.fed = true;
    for (qsizetype at = 0; at < input.size() && outcome.fed; at += pieceSize)
        outcome.fed = decoder.feed(QByteArrayView(input).sliced(at, qMin<qsizetype>(pieceSize, input.size() - at)),
                                   outcome.output, limit);
    // The && skips finish after a refused piece, so a decoder that has already failed is not asked
    // to finish.
    outcome.finished = outcome.fed && decoder.finish();
    // Read either way, so a failure from feed or from finish is reported.
    outcome.failure = decoder.failure();
    return outcome;
}

} // namespace

class TestContentDecoder : public QObject
{
    Q_OBJECT
private slots:
    void codingsAreNamedByTheHeader();
    void streamsDecodeCompletely_data();
    void streamsDecodeCompletely();
    void incompleteStreamsFail_data();
    void incompleteStreamsFail();
    void outputIsHeldToTheLimit();
};

void TestContentDecoder::codingsAreNamedByTheHeader()
{
    QCOMPARE(ContentDecoder::codingOf("gzip"), std::optional<Coding>(Coding::Gzip));
    // Case and surrounding spaces are ignored, and x-gzip counts as gzip.
    QCOMPARE(ContentDecoder::codingOf(" X-GZIP "), std::optional<Coding>(Coding::Gzip));
    QCOMPARE(ContentDecoder::codingOf("Deflate"), std::optional<Coding>(Coding::Deflate));
    QCOMPARE(ContentDecoder::codingOf("br"), std::nullopt);
    // A list of codings is not accepted, even when both are gzip.
    QCOMPARE(ContentDecoder::codingOf("gzip, gzip"), std::nullopt);
    // An empty header means no coding at all.
    QVERIFY(ContentDecoder::isIdentity(""));
    QVERIFY(ContentDecoder::isIdentity("Identity"));
    QVERIFY(!ContentDecoder::isIdentity("gzip"));
}

void TestContentDecoder::streamsDecodeCompletely_data()
{
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("gzip") << Coding::Gzip << gzip(kFirst) << kFirst;
    // Gzip members one after another decode as one stream; two zlib streams in a row do not (see
    // incompleteStreamsFail).
    QTest::newRow("gzip members in a row") << Coding::Gzip << gzip(kFirst) + gzip(kSecond) << kFirst + kSecond;
    QTest::newRow("deflate, zlib format") << Coding::Deflate << zlib(kFirst) << kFirst;
    QTest::newRow("deflate, bare") << Coding::Deflate << bare(kFirst) << kFirst;
    QTest::newRow("gzip of nothing") << Coding::Gzip << gzip({}) << QByteArray();
    QTest::newRow("bare deflate of nothing") << Coding::Deflate << bare({}) << QByteArray();
    // An empty body decodes to nothing without error: feed is never called and finish succeeds.
    QTest::newRow("no body at all") << Coding::Gzip << QByteArray() << QByteArray();
}

void TestContentDecoder::streamsDecodeCompletely()
{
    QFETCH(Coding, coding);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    // The whole input in one piece (at least 1, so the size stays positive), then one byte at a
    // time, then pieces of 7. The smaller pieces split headers and trailers across feeds.
    for (const int pieceSize : {int(qMax<qsizetype>(input.size(), 1)), 1, 7}) {
        const Outcome outcome = decode(coding, input, pieceSize);
        QVERIFY2(outcome.finished, qPrintable(QStringLiteral("pieces of %1: %2").arg(pieceSize).arg(outcome.failure)));
        QCOMPARE(outcome.output, output);
        QCOMPARE(outcome.failure, QString());
    }
}

void TestContentDecoder::incompleteStreamsFail_data()
{
    QTest::addColumn<Coding>("coding");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("failure");

    // The reasons are compared as exact text.
    const QString endsEarly = QStringLiteral("the compressed data ends early");
    const QString followed = QStringLiteral("data follows the end of the compressed stream");
    QTest::newRow("gzip without its last byte") << Coding::Gzip << gzip(kFirst).chopped(1) << endsEarly;
    QTest::newRow("gzip header only") << Coding::Gzip << gzip(kFirst).left(10) << endsEarly;
    QTest::newRow("one byte") << Coding::Gzip << gzip(kFirst).left(1) << endsEarly;
    QTest::newRow("zlib without its checksum") << Coding::Deflate << zlib(kFirst).chopped(4) << endsEarly;
    QTest::newRow("gzip and one more byte") << Coding::Gzip << gzip(kFirst) + "x" << followed;
    // A single first byte of another member is not enough to begin one, so it counts as data after
    // the end, not as a stream that ends early.
    QTest::newRow("gzip and the first byte of a member") << Coding::Gzip << gzip(kFirst) + "\x1f" << followed;
    QTest::newRow("gzip and junk") << Coding::Gzip << gzip(kFirst) + "junk after the end" << followed;
    QTest::newRow("zlib stream after zlib stream") << Coding::Deflate << zlib(kFirst) + zlib(kSecond) << followed;
    QTest::newRow("zlib and a zero byte") << Coding::Deflate << zlib(kFirst) + QByteArray(1, '\0') << followed;
    QByteArray badCrc = gzip(kFirst);
    // A gzip trailer is the CRC-32 followed by the 4-byte length, so size - 8 is the first CRC
    // byte. Flipping its lowest bit breaks the check.
    badCrc[badCrc.size() - 8] = char(badCrc[badCrc.size() - 8] ^ 0x01);
    QTest::newRow("gzip with a bad CRC") << Coding::Gzip << badCrc
                                         << QStringLiteral("the compressed data is corrupt (incorrect data check)");
    QByteArray badLength = gzip(kFirst);
    // size - 4 is the first byte of the trailer's length field.
    badLength[badLength.size() - 4] = char(badLength[badLength.size() - 4] ^ 0x01);
    QTest::newRow("gzip with a bad length") << Coding::Gzip << badLength
                                            << QStringLiteral("the compressed data is corrupt (incorrect length check)");
    QByteArray badBlock = gzip(kFirst);
    // In a deflate block header the lowest bit marks the final block and the next two give its
    // type. 0x07 sets the final bit and type 3, which is reserved.
    badBlock[10] = char(0x07); // the final block, of the reserved type
    QTest::newRow("gzip with a block of no type") << Coding::Gzip << badBlock
                                                  << QStringLiteral("the compressed data is corrupt (invalid block type)");
}

void TestContentDecoder::incompleteStreamsFail()
{
    QFETCH(Coding, coding);
    QFETCH(QByteArray, input);
    QFETCH(QString, failure);
    // Fed whole and then one byte at a time; the reason must be the same either way.
    for (const int pieceSize : {int(input.size()), 1}) {
        const Outcome outcome = decode(coding, input, pieceSize);
        QVERIFY(!outcome.finished);
        QCOMPARE(outcome.failure, failure);
    }
}

void TestContentDecoder::outputIsHeldToTheLimit()
{
    // The limit itself is allowed; a byte beyond it is not, and nothing
    // beyond is kept.
    const QByteArray bomb = Compression::zeroBomb("gzip", 64);
    const qint64 size = qint64(kFirst.size());
    // A limit of exactly 5800 bytes, the decoded size, is accepted, here fed in pieces of 1000.
    QCOMPARE(decode(Coding::Gzip, gzip(kFirst), 1000, size).output, kFirst);

    ContentDecoder decoder(Coding::Gzip);
    QByteArray output;
    // One byte below the decoded size: feed refuses the stream.
    QVERIFY(!decoder.feed(gzip(kFirst), output, size - 1));
    QVERIFY(decoder.overLimit());
    // Output up to the limit may have been kept, never more.
    QVERIFY(output.size() <= size - 1);
    QCOMPARE(decoder.failure(), QStringLiteral("it inflates beyond the limit"));
    // Once over the limit, finish fails too.
    QVERIFY(!decoder.finish());

    // 64 MiB from 64 KiB: inflating stops at the limit.
    ContentDecoder bombDecoder(Coding::Gzip);
    QByteArray inflated;
    // The limit is 1 << 20 bytes; the decoder stops there instead of inflating all 64 MiB.
    QVERIFY(!bombDecoder.feed(bomb, inflated, 1 << 20));
    QVERIFY(bombDecoder.overLimit());
    QVERIFY(inflated.size() <= 1 << 20);
}

QTEST_GUILESS_MAIN(TestContentDecoder)
#include "tst_content_decoder.moc"
