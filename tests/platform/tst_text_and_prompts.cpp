#include "platform/ConsolePrompt.h"
#include "platform/ErrorRaising.h"
#include "RecordingPrompt.h"
#include "platform/TextDecoding.h"

#include <QTemporaryFile>
#include <QTest>

#include <cstdio>

class TestTextAndPrompts : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void windows1252Code_data();
    void windows1252Code();
    void numberedErrorsCarryStandardTexts();
    void consolePromptWritesOneLine();
    void consoleLineSaysItsTitleOnce_data();
    void consoleLineSaysItsTitleOnce();
    void recordingPromptAnswersFromItsQueue();
};

void TestTextAndPrompts::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");
    QTest::newRow("valid UTF-8 without charset") << QByteArray("Z\xc3\xbcrich") << QByteArray("text/plain")
                                                 << QString::fromUtf8("Zürich");
    QTest::newRow("invalid UTF-8 read as Windows-1252")
        << QByteArray("Caf\xe9 \x80 \x93q\x94") << QByteArray() << QString::fromUtf8("Café € “q”");
    QTest::newRow("charset named in the header wins")
        << QByteArray("Z\xc3\xbcrich") << QByteArray("text/html; charset=ISO-8859-1")
        << QString::fromUtf8("ZÃ¼rich");
    QTest::newRow("quoted charset") << QByteArray("\xe9") << QByteArray("text/plain; charset=\"windows-1252\"")
                                    << QString::fromUtf8("é");
    QTest::newRow("UTF-8 charset") << QByteArray("\xc3\xa9") << QByteArray("text/xml;charset=utf-8")
                                   << QString::fromUtf8("é");
    QTest::newRow("unknown charset falls back") << QByteArray("\xc3\xa9") << QByteArray("text/plain; charset=x-none")
                                                << QString::fromUtf8("é");
    // A surrogate without its partner is no character: strict readers of the
    // host's files refuse it. It becomes U+FFFD; a proper pair stays.
    QTest::newRow("UTF-16LE: lone high surrogate") << QByteArray("Z\0\x00\xd8r\0", 6)
                                                   << QByteArray("text/xml; charset=utf-16le") << QStringLiteral("Z\uFFFDr");
    QTest::newRow("UTF-16LE: lone low surrogate") << QByteArray("Z\0\x00\xdcr\0", 6)
                                                  << QByteArray("text/xml; charset=UTF-16LE") << QStringLiteral("Z\uFFFDr");
    QTest::newRow("UTF-16BE: high surrogate at the very end") << QByteArray("\0Z\xdb\xff", 4)
                                                              << QByteArray("text/plain; charset=utf-16be")
                                                              << QStringLiteral("Z\uFFFD");
    QTest::newRow("UTF-16LE: low before high, two lone halves")
        << QByteArray("\x00\xde\x3d\xd8", 4) << QByteArray("text/plain; charset=utf-16le")
        << QStringLiteral("\uFFFD\uFFFD");
    QTest::newRow("UTF-16LE: two high surrogates, then a pair")
        << QByteArray("\x3d\xd8\x3d\xd8\x00\xde", 6) << QByteArray("text/plain; charset=utf-16le")
        << QString(QStringLiteral("\uFFFD") + QString::fromUtf8("\xf0\x9f\x98\x80"));
    QTest::newRow("UTF-16LE: a pair stays one character")
        << QByteArray("a\0\x3d\xd8\x00\xde", 6) << QByteArray("text/plain; charset=utf-16le")
        << QString::fromUtf8("a\xf0\x9f\x98\x80");
    QTest::newRow("UTF-32LE: a surrogate's code point") << QByteArray("\x00\xd8\x00\x00Z\0\0\0", 8)
                                                       << QByteArray("text/plain; charset=utf-32le")
                                                       << QStringLiteral("\uFFFDZ");
    QTest::newRow("line ends untouched") << QByteArray("a\r\nb\n") << QByteArray() << QStringLiteral("a\r\nb\n");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QString();
}

void TestTextAndPrompts::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);
    QCOMPARE(TextDecoding::decode(bytes, contentType), text);
}

void TestTextAndPrompts::windows1252Code_data()
{
    QTest::addColumn<QChar>("character");
    QTest::addColumn<int>("code");
    QTest::newRow("ASCII") << QChar(u'A') << 65;
    QTest::newRow("euro sign") << QChar(0x20AC) << 128;
    QTest::newRow("right double quote") << QChar(0x201D) << 148;
    QTest::newRow("Latin-1 letter") << QChar(0xE9) << 233;
    QTest::newRow("outside the code page") << QChar(0x0416) << 63;
}

void TestTextAndPrompts::windows1252Code()
{
    QFETCH(QChar, character);
    QFETCH(int, code);
    QCOMPARE(TextDecoding::windows1252Code(character), code);
}

void TestTextAndPrompts::numberedErrorsCarryStandardTexts()
{
    QCOMPARE(NumberedError(ErrorNumber::SubscriptOutOfRange).description(), QStringLiteral("Subscript out of range"));
    QCOMPARE(NumberedError(ErrorNumber::Overflow).description(), QStringLiteral("Overflow"));
    QCOMPARE(NumberedError(1005, QStringLiteral("Gone")).description(), QStringLiteral("Gone"));
    QCOMPARE(QByteArray(NumberedError(1005, QStringLiteral("Gone")).what()), QByteArray("1005: Gone"));
    QCOMPARE(toInt16(32767), qint16(32767));
    QVERIFY_THROWS_EXCEPTION(NumberedError, toInt16(32768));
}

void TestTextAndPrompts::consolePromptWritesOneLine()
{
    QTemporaryFile capture;
    QVERIFY(capture.open());
    FILE *stream = std::fopen(QFile::encodeName(capture.fileName()).constData(), "w");
    QVERIFY(stream);
    ConsolePrompt console(stream);
    QCOMPARE(console.show(QStringLiteral("Could not find a Vellora Server.  Please check the URL and try again."),
                          QStringLiteral("Error"), Prompt::Buttons::Ok, Prompt::Icon::Exclamation),
             Prompt::Answer::Ok);
    QCOMPARE(console.show(QStringLiteral("Retry?\nReally?"), QStringLiteral("Error"), Prompt::Buttons::YesNo,
                          Prompt::Icon::None),
             Prompt::Answer::No);
    std::fclose(stream);
    QCOMPARE(capture.readAll(),
             QByteArray("Error: Could not find a Vellora Server.  Please check the URL and try again.\n"
                        "Error: Retry? Really?\n"));
}

void TestTextAndPrompts::consoleLineSaysItsTitleOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    // The message box shows these texts exactly under their title; the line
    // does not say "Error: Error:".
    QTest::newRow("text beginning with its title") << QStringLiteral("Error: Unsupported Document Type.")
                                                   << QStringLiteral("Error")
                                                   << QStringLiteral("Error: Unsupported Document Type.");
    QTest::newRow("the title as a word of the text") << QStringLiteral("Error downloading Icon") << QStringLiteral("Error")
                                                     << QStringLiteral("Error: Error downloading Icon");
    QTest::newRow("another title") << QStringLiteral("Error: no fields.") << QStringLiteral("Config Error")
                                   << QStringLiteral("Config Error: Error: no fields.");
    QTest::newRow("the title alone") << QStringLiteral("Error:") << QStringLiteral("Error")
                                     << QStringLiteral("Error: Error:");
    QTest::newRow("line breaks after the title") << QStringLiteral("Error: one\ntwo") << QStringLiteral("Error")
                                                 << QStringLiteral("Error: one two");
}

void TestTextAndPrompts::consoleLineSaysItsTitleOnce()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, line);
    QCOMPARE(ConsolePrompt::formatLine(text, title), line);
}

void TestTextAndPrompts::recordingPromptAnswersFromItsQueue()
{
    RecordingPrompt recording;
    ScopedPrompt installed(recording);
    recording.answerNext(Prompt::Answer::Yes);
    QCOMPARE(Prompt::current().show(QStringLiteral("q"), QStringLiteral("t"), Prompt::Buttons::YesNo, Prompt::Icon::None),
             Prompt::Answer::Yes);
    QCOMPARE(Prompt::current().show(QStringLiteral("q"), QStringLiteral("t"), Prompt::Buttons::YesNo, Prompt::Icon::None),
             Prompt::Answer::No);
    showError(QStringLiteral("Error downloading Icon"));
    QCOMPARE(recording.messages().size(), 3);
    const RecordingPrompt::Message expected{QStringLiteral("Error downloading Icon"), QStringLiteral("Error"),
                                            Prompt::Buttons::Ok, Prompt::Icon::Exclamation};
    QCOMPARE(recording.messages().last(), expected);
}

QTEST_GUILESS_MAIN(TestTextAndPrompts)
#include "tst_text_and_prompts.moc"
