#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// What the command line asks for.
struct ImportOptions
{
    QString server;          // empty: the user picks one on the welcome page (or --sample)
    bool sample = false;     // serve the bundled sample data (server filled in once it listens)
    qint32 hostVersion = 11;
    QString outDir;          // never empty after parsing
    bool title = true;
    bool metadata = true;
    QString settingsDir;     // empty: the user's own store (or, with --sample, a private one)
    bool unattended = false; // no window: the pages answered from these options
    QString renderPagesDir;  // not empty: render the pages into this folder instead of importing
    QString deckFile;        // not empty: build a presentation from the import (.pptx, .odp or .pdf)
    int picturesPerSlide = 1; // of the deck: 1, 2 or 4
    bool sources = true;     // the deck ends with the list of the items' sources
    bool slidePictures = false; // make the deck's pictures without building a deck (for the Impress extension)
    int pixelsPerInch = 220; // of the deck's pictures; 0: full resolution (the server's files where they can be shown)
    QSize slideSize;         // of the slides the pictures are made for, in 1/100 mm; invalid: a new deck's
    bool sequential = false; // one request at a time, none fetched ahead
    bool closingMessage = true; // in windows, a box that says what was imported where

    // Whether the import's pictures are made for slides.
    bool makesSlidePictures() const { return slidePictures || !deckFile.isEmpty(); }
    // Whether the run knows its server without asking the user.
    bool hasServer() const { return sample || !server.isEmpty(); }
};

struct ParsedOptions
{
    std::optional<ImportOptions> options; // absent on --help, --version or a usage error
    QString output;                       // the help or version text, or the usage error
    bool usageError = false;
};

// What to pass when a run has no way to ask for the server.
QString serverAdvice();

// Parses the arguments (the program name first).
ParsedOptions parseImportOptions(const QStringList &arguments);
