#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

// Builds a presentation (.pptx, .odp or .pdf) from a written import folder:
// runs the slide builder (deck/build-deck.py, with Debian's python3, which
// has the Python-UNO bridge) and waits for it in the event loop, bounded and
// cancellable. The builder starts LibreOffice headless on a private profile
// and ends it when done, also when it is asked to stop.
class DeckBuilder : public QObject
{
    Q_OBJECT
public:
    enum class Result { Written, NoOffice, Failed };
    struct Outcome
    {
        Result result = Result::Failed;
        QString error; // why there is no deck
    };

    struct Layout
    {
        int picturesPerSlide = 1; // 1, 2 or 4
        bool sources = true;      // the list of the items' sources at the end
    };

    // Whether the file's extension names a format the builder writes.
    static bool isDeckFormat(const QString &path);
    // The builder script: next to the program in the build tree, in the
    // data folder in the install tree; empty when neither is there.
    static QString script();

    Outcome build(const QString &importDir, const QString &deckFile, const Layout &layout);

public slots:
    // Ends the builder (and so LibreOffice); build() then reports the deck unwritten.
    void cancel();

private:
    QProcess m_process;
    bool m_cancelled = false;
};
