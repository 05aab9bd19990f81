// The message boxes of the wizard and the import, offscreen: a key that was
// held down when a box came up (Enter on Finish or Next, held a moment
// longer) repeats into it, and must not answer it; a key pressed on the box
// does.

#include "wizard/MessageBoxPrompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(Prompt::Buttons)
Q_DECLARE_METATYPE(Prompt::Answer)

class TestMessageBoxPrompt : public QObject
{
    Q_OBJECT

private slots:
    void onlyAKeyPressedOnTheBoxAnswersIt_data();
    void onlyAKeyPressedOnTheBoxAnswersIt();
};

void TestMessageBoxPrompt::onlyAKeyPressedOnTheBoxAnswersIt_data()
{
    QTest::addColumn<Prompt::Buttons>("buttons");
    QTest::addColumn<int>("heldKey");  // repeats into the box as it opens
    QTest::addColumn<int>("pressedKey");
    QTest::addColumn<Prompt::Answer>("answer");

    QTest::newRow("Enter held, then pressed, on OK")
        << Prompt::Buttons::Ok << int(Qt::Key_Return) << int(Qt::Key_Return) << Prompt::Answer::Ok;
    QTest::newRow("Enter held, then Esc, on a question")
        << Prompt::Buttons::YesNo << int(Qt::Key_Return) << int(Qt::Key_Escape) << Prompt::Answer::No;
    QTest::newRow("Esc held, then Enter, on a question")
        << Prompt::Buttons::YesNo << int(Qt::Key_Escape) << int(Qt::Key_Return) << Prompt::Answer::Yes;
}

void TestMessageBoxPrompt::onlyAKeyPressedOnTheBoxAnswersIt()
{
    QFETCH(Prompt::Buttons, buttons);
    QFETCH(int, heldKey);
    QFETCH(int, pressedKey);
    QFETCH(Prompt::Answer, answer);

    bool stayedOpen = false;
    QTimer::singleShot(0, this, [&] {
        QPointer<QWidget> box = QApplication::activeModalWidget();
        QVERIFY(qobject_cast<QMessageBox *>(box));
        QWidget *focus = box->focusWidget() ? box->focusWidget() : box.data();
        // The key's repeats, as the window system sends them while it is
        // held: a release and a press at one moment, every 40 ms; Qt marks
        // all but the first as repeats.
        for (int repeat = 0; repeat < 3; ++repeat) {
            const quint64 moment = 1000 + 40 * repeat;
            QKeyEvent release(QEvent::KeyRelease, heldKey, Qt::NoModifier, QString(), repeat > 0);
            release.setTimestamp(moment);
            QApplication::sendEvent(focus, &release);
            QKeyEvent press(QEvent::KeyPress, heldKey, Qt::NoModifier, QString(), repeat > 0);
            press.setTimestamp(moment);
            QApplication::sendEvent(focus, &press);
        }
        QApplication::processEvents();
        stayedOpen = box && box->isVisible();
        if (box)
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.data(), Qt::Key(pressedKey));
    });
    MessageBoxPrompt prompt;
    const Prompt::Answer given = prompt.show(QStringLiteral("Imported 3 items."), QStringLiteral("Vellora"), buttons,
                                             Prompt::Icon::None);
    QVERIFY(stayedOpen);
    QCOMPARE(given, answer);
}

QTEST_MAIN(TestMessageBoxPrompt)
#include "tst_MessageBoxPrompt.moc"
