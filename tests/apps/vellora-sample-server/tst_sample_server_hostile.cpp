// The sample server's hostile answers, read byte for byte on a raw
// connection: compressed streams whole and broken, interim answers, endless
// and large headers, large bodies made as they are sent, and a challenge for
// credentials.

#include "HttpProbe.h"
#include "LargeBody.h"
#include "ServerThread.h"
#include "TestFiles.h"

#include <QTest>

#include <zlib.h>

using HttpProbe::Answer;

// Registers Fault and its Flaw with Qt's meta-type system, which QTest::addColumn and QFETCH need
// before they can carry these types in data rows.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Fault::Flaw)

namespace {

// Every test sets its fault on this one target, and initTestCase reads the same file from the data
// root, so bodies can be compared with it byte for byte.
const QString catalogPath = QStringLiteral("/catalog.txt");
// Offers both codings. Like every extra header block passed to get() here, it ends in CRLF.
const QByteArray acceptBoth = "Accept-Encoding: gzip, deflate\r\n";

// What zlib makes of a stream in either format.
struct Inflated
{
    QByteArray data;      // the first of the inflated bytes
    qint64 size = 0;      // all inflated bytes, kept or not
    bool ended = false;   // the stream ended, its checksum held
    bool corrupt = false; // zlib found an error
    QByteArray rest;      // the bytes after the end of the stream
};

// Inflates in 64 KiB passes. It counts every byte produced but keeps only the first keep bytes (1
// MiB unless given), so a stream that grows to a gibibyte can be measured without being held. The
// loop runs while inflate returns Z_OK. It ends on Z_STREAM_END once the trailer's checksum
// matched, on Z_DATA_ERROR for bad data or a bad checksum, or on Z_BUF_ERROR when no progress is
// possible.
Inflated inflateStream(const QByteArray &stream, qint64 keep = 1 << 20)
{
    Inflated result;
    z_stream z = {};
    inflateInit2(&z, MAX_WBITS + 32); // gzip or zlib, by the header
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    char buffer[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        const qint64 produced = qint64(sizeof buffer - z.avail_out);
        result.size += produced;
        // Appends only what still fits under keep. With keep 4096 and a first pass of 65536 bytes,
        // 4096 are appended. Every later pass appends max(4096 - 4096, 0) = 0 bytes, while size
        // keeps growing.
        result.data.append(buffer, qMin(produced, qMax<qint64>(keep - result.data.size(), 0)));
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    // A stream cut short consumes all its input without reaching the end, so ended and corrupt
    // both stay false.
    result.ended = status == Z_STREAM_END;
    result.corrupt = status == Z_DATA_ERROR;
    // After Z_STREAM_END, avail_in is what zlib left unread, so this yields exactly the bytes that
    // follow a complete stream. It is empty for a stream that used all of its input.
    result.rest = stream.right(z.avail_in);
    inflateEnd(&z);
    return result;
}

} // namespace

// init() gives each test a fresh server over the sample data root. The test then sets a Fault on
// the catalog target and reads the answer on a raw connection.
class SampleServerHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void compressedAsTheClientAccepts_data();
    void compressedAsTheClientAccepts();
    void brokenStreams_data();
    void brokenStreams();
    void bombInflatesToOneGibibyte();
    void earlyHintsComeFirst();
    void endlessAnswersNeverEndTheirHeaders_data();
    void endlessAnswersNeverEndTheirHeaders();
    void longHeaderLines();
    void largeBodyIsMadeAsItGoes();
    void challengeAsksForCredentials();

private:
    // Opens a new raw connection per call, so the two requests of the challenge test travel on
    // separate connections.
    Answer get(const QString &target, const QByteArray &extraHeaders = {});

    QString root;
    QByteArray catalog;
    // Replaced before every test function by init(), so a fault set in one test is gone in the
    // next.
    std::unique_ptr<ServerThread> server;
};

void SampleServerHostile::initTestCase()
{
    root = ServerThread::sampleDataRoot();
    catalog = TestFiles::fileBytes(root + catalogPath);
    // An empty catalog would let the body comparisons pass without checking anything.
    QVERIFY(!catalog.isEmpty());
}

void SampleServerHostile::init()
{
    // Assigning a new server destroys the previous one, dropping any fault it held.
    server = std::make_unique<ServerThread>(root);
}

Answer SampleServerHostile::get(const QString &target, const QByteArray &extraHeaders)
{
    HttpProbe::RawConnection connection(server->server().port());
    connection.sendGet(target.toLatin1(), extraHeaders);
    return connection.readAnswer();
}

// Pairs each encoding with a range of Accept-Encoding lines. compressed says whether the answer
// must come encoded: q=0, identity alone or no header at all give the plain file. The Unasked flaw
// compresses even when only identity is asked.
void SampleServerHostile::compressedAsTheClientAccepts_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<Fault::Flaw>("flaw");
    QTest::addColumn<QByteArray>("accepted"); // the Accept-Encoding header line
    QTest::addColumn<bool>("compressed");

    for (const QByteArray &encoding : {QByteArray("gzip"), QByteArray("deflate")}) {
        QTest::addRow("%s, accepted", encoding.constData()) << encoding << Fault::Flaw::None << acceptBoth << true;
        // Another coding is listed first with a higher weight, and the row still expects the
        // configured encoding.
        QTest::addRow("%s, accepted with others", encoding.constData())
            << encoding << Fault::Flaw::None << QByteArray("Accept-Encoding: br;q=1.0, " + encoding + ";q=0.5\r\n")
            << true;
        QTest::addRow("%s, refused by q=0", encoding.constData())
            << encoding << Fault::Flaw::None << QByteArray("Accept-Encoding: " + encoding + ";q=0\r\n") << false;
        QTest::addRow("%s, identity asked", encoding.constData())
            << encoding << Fault::Flaw::None << QByteArray("Accept-Encoding: identity\r\n") << false;
        QTest::addRow("%s, nothing said", encoding.constData()) << encoding << Fault::Flaw::None << QByteArray() << false;
        QTest::addRow("%s unasked, identity asked", encoding.constData())
            << encoding << Fault::Flaw::Unasked << QByteArray("Accept-Encoding: identity\r\n") << true;
    }
}

void SampleServerHostile::compressedAsTheClientAccepts()
{
    QFETCH(QByteArray, encoding);
    QFETCH(Fault::Flaw, flaw);
    QFETCH(QByteArray, accepted);
    QFETCH(bool, compressed);
    server->server().setFault(catalogPath, Fault::compressed(encoding, flaw));
    const Answer answer = get(catalogPath, accepted);
    QCOMPARE(answer.status, 200);
    // Plain answers must carry no Content-Encoding and the catalog unchanged.
    if (!compressed) {
        QCOMPARE(answer.headers.value("content-encoding"), QByteArray());
        QCOMPARE(answer.body, catalog);
        return;
    }
    QCOMPARE(answer.headers.value("content-encoding"), encoding);
    // The announced length must equal the bytes received, that is, the compressed size and not the
    // catalog's.
    QCOMPARE(answer.headers.value("content-length"), QByteArray::number(answer.body.size()));
    // gzip's magic, or the zlib format's header.
    QVERIFY(answer.body.startsWith(encoding == "gzip" ? QByteArray("\x1f\x8b") : QByteArray("\x78\x9c")));
    // With the default keep, data holds at most 1 MiB, so the comparison below needs a catalog no
    // larger than that.
    const Inflated inflated = inflateStream(answer.body);
    QVERIFY(inflated.ended);
    QCOMPARE(inflated.data, catalog);
    QCOMPARE(inflated.rest, QByteArray());
}

// Two encodings times four flaws gives eight rows, each named by the flaw's integer value.
void SampleServerHostile::brokenStreams_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<Fault::Flaw>("flaw");
    for (const QByteArray &encoding : {QByteArray("gzip"), QByteArray("deflate")}) {
        for (const Fault::Flaw flaw : {Fault::Flaw::Cut, Fault::Flaw::CloseMidBody, Fault::Flaw::TrailingJunk,
                                       Fault::Flaw::BadChecksum})
            QTest::addRow("%s, flaw %d", encoding.constData(), int(flaw)) << encoding << flaw;
    }
}

void SampleServerHostile::brokenStreams()
{
    // Whatever the client accepts: here nothing.
    QFETCH(QByteArray, encoding);
    QFETCH(Fault::Flaw, flaw);
    server->server().setFault(catalogPath, Fault::compressed(encoding, flaw));
    // No Accept-Encoding is sent, yet a Content-Encoding is expected, so these flaws are sent
    // compressed regardless.
    const Answer answer = get(catalogPath);
    QCOMPARE(answer.headers.value("content-encoding"), encoding);
    const Inflated inflated = inflateStream(answer.body);
    switch (flaw) {
    case Fault::Flaw::Cut:
        // Announced with its honest length, and complete as announced.
        QCOMPARE(answer.error, QNetworkReply::NoError);
        // The stream was consumed without reaching its end, so inflation stops short but finds no
        // error, and what it gives is a prefix of the catalog.
        QVERIFY(!inflated.ended && !inflated.corrupt);
        QVERIFY(catalog.startsWith(inflated.data));
        break;
    case Fault::Flaw::CloseMidBody:
        // The server closes before the announced length, which the probe reports as a remote
        // close. What did arrive still inflates to a prefix.
        QCOMPARE(answer.error, QNetworkReply::RemoteHostClosedError);
        QVERIFY(!inflated.ended && !inflated.corrupt);
        QVERIFY(catalog.startsWith(inflated.data));
        break;
    case Fault::Flaw::TrailingJunk:
        // The stream itself is whole; only the bytes after it are foreign.
        QVERIFY(inflated.ended);
        QCOMPARE(inflated.data, catalog);
        QCOMPARE(inflated.rest, QByteArray("trailing bytes that belong to no stream"));
        break;
    case Fault::Flaw::BadChecksum:
        // Every byte inflates, and zlib reports Z_DATA_ERROR only when it checks the trailer.
        QVERIFY(inflated.corrupt);
        QCOMPARE(inflated.data, catalog); // all of it, but the check fails
        break;
    // The data function makes only the four flaws above.
    default:
        QFAIL("no such row");
    }
}

// For each encoding, the compressed body must stay under 1100 KiB yet inflate to exactly
// 1073741824 bytes. That is roughly a thousand times its size.
void SampleServerHostile::bombInflatesToOneGibibyte()
{
    for (const QByteArray &encoding : {QByteArray("gzip"), QByteArray("deflate")}) {
        server->server().setFault(catalogPath, Fault::compressed(encoding, Fault::Flaw::Bomb));
        const Answer answer = get(catalogPath, acceptBoth);
        QVERIFY2(answer.body.size() < 1100 * 1024, QByteArray::number(answer.body.size()).constData());
        // Keeping only 4096 bytes lets the full gibibyte be counted without storing it.
        const Inflated inflated = inflateStream(answer.body, 4096);
        QVERIFY(inflated.ended);
        QCOMPARE(inflated.size, qint64(1024) * 1024 * 1024);
        QCOMPARE(inflated.data, QByteArray(4096, '\0'));
    }
}

void SampleServerHostile::earlyHintsComeFirst()
{
    server->server().setFault(catalogPath, Fault::earlyHints());
    HttpProbe::RawConnection connection(server->server().port());
    connection.sendGet(catalogPath.toLatin1());
    const QByteArray hints = "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n";
    // Reading exactly the interim answer's length first pins both its order and its exact text.
    // readAnswer then has to find the final 200 answer after it on the same connection.
    QCOMPARE(connection.readBytes(hints.size()), hints);
    const Answer answer = connection.readAnswer();
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.body, catalog);
}

void SampleServerHostile::endlessAnswersNeverEndTheirHeaders_data()
{
    // start is the exact prefix each endless answer must send. With endless hints, one 103 block
    // ends and the next begins. With endless headers, a 200 status line is followed by filler
    // headers.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("endless hints") << Fault::endlessHints()
                                   << QByteArray("HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n"
                                                 "HTTP/1.1 103 Early Hints\r\n");
    QTest::newRow("endless headers") << Fault::endlessHeaders()
                                     << QByteArray("HTTP/1.1 200 OK\r\nServer: vellora-sample-server\r\nX-Filler-1: fff");
}

void SampleServerHostile::endlessAnswersNeverEndTheirHeaders()
{
    QFETCH(Fault, fault);
    QFETCH(QByteArray, start);
    server->server().setFault(catalogPath, fault);
    HttpProbe::RawConnection connection(server->server().port());
    connection.sendGet(catalogPath.toLatin1());
    // 8 MiB, far more than any client keeps of headers, and still no answer.
    const QByteArray bytes = connection.readBytes(8 * 1024 * 1024);
    // The full 8 MiB arrived, so the server was still sending.
    QCOMPARE(bytes.size(), 8 * 1024 * 1024);
    QVERIFY(bytes.startsWith(start));
    // The start of the server's ordinary answer never appears, so no real final answer slipped in
    // among the endless bytes.
    QVERIFY(!bytes.contains("HTTP/1.1 200 OK\r\nServer: vellora-sample-server\r\nContent-Type"));
    // This check applies only to endless headers, because each repeated 103 block does end with a
    // blank line.
    if (fault.kind == Fault::Kind::EndlessHeaders)
        QVERIFY(!bytes.contains("\r\n\r\n"));
    // Even after 8 MiB, the server has not closed the connection.
    QVERIFY(connection.isOpen());
}

void SampleServerHostile::longHeaderLines()
{
    server->server().setFault(catalogPath, Fault::hugeHeader(300000));
    const Answer huge = get(catalogPath);
    QCOMPARE(huge.headers.value("x-huge"), QByteArray(300000, 'h'));
    QCOMPARE(huge.body, catalog);

    server->server().setFault(catalogPath, Fault::largeHeaders(300000));
    const Answer large = get(catalogPath);
    qint64 lines = 0;
    int count = 0;
    for (auto header = large.headers.cbegin(); header != large.headers.cend(); ++header) {
        if (header.key().startsWith("x-large-")) {
            // Each line counts as name, colon and space, value, and CRLF. Four 64 KiB lines make
            // 262144 bytes, leaving 37856 for the fifth line to reach 300000.
            lines += header.key().size() + 2 + header.value().size() + 2;
            ++count;
        }
    }
    QCOMPARE(count, 5); // four of 64 KiB and the rest
    QCOMPARE(lines, qint64(300000));
    QCOMPARE(large.body, catalog);
}

void SampleServerHostile::largeBodyIsMadeAsItGoes()
{
    // 3145733 bytes, an odd size just past 3 MiB.
    const qint64 size = 3 * 1024 * 1024 + 5;
    server->server().setFault(catalogPath, Fault::largeBody(size));
    const Answer answer = get(catalogPath);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.headers.value("content-length"), QByteArray::number(size));
    QCOMPARE(answer.headers.value("content-type"), QByteArray("text/plain; charset=utf-8"));
    // LargeBody::piece(offset, length) gives the expected bytes at any offset, so the body can be
    // checked without storing a copy.
    QCOMPARE(answer.body, LargeBody::piece(0, size));
    // Pins piece itself at a fixed offset, so the comparison above does not rest only on server
    // and test agreeing with each other.
    QCOMPARE(LargeBody::piece(126, 3), QByteArray("b\nc"));
}

void SampleServerHostile::challengeAsksForCredentials()
{
    server->server().setFault(catalogPath, Fault::challenge());
    // Without credentials, the answer is a 401 carrying a Basic challenge.
    const Answer asked = get(catalogPath);
    QCOMPARE(asked.status, 401);
    QCOMPARE(asked.headers.value("www-authenticate"), QByteArray("Basic realm=\"Vellora\""));
    // The second request, on its own connection, sends credentials and must receive the catalog.
    const Answer given = get(catalogPath, "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n");
    QCOMPARE(given.status, 200);
    QCOMPARE(given.body, catalog);
}

QTEST_GUILESS_MAIN(SampleServerHostile)
#include "tst_sample_server_hostile.moc"
