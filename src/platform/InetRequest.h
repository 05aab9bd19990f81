#pragma once

#include "platform/ContentDecoder.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <memory>

class QIODevice;

// The state of one request of the HTTP component, from its start to its
// answer. A fetch keeps it on its stack while it waits; a request fetched
// ahead keeps it until a fetch takes it over (adopt()).
struct InetRequest
{
    // Why the component itself ended the request, if it did.
    enum class Ending {
        None,
        Cancelled,
        WriteFailed,
        TooSlow,
        TooLarge,
        HeadersTooLarge,
        UnaskedEncoding, // a Content-Encoding the request did not accept
        Undecodable,     // a compressed body that does not decode completely
        RedirectRefused, // a redirect met by the component's own reader, not followed
    };

    QUrl url;
    // The request's only owner of its reply. The reply goes with the request,
    // that is after the fetch's event loop returned: deleteLater would not
    // run inside nested loops.
    std::unique_ptr<QNetworkReply> reply;
    QIODevice *sink = nullptr; // bytes mode when set: the body goes there
    QByteArray text;           // text mode: the body so far (after what went to `spill`)
    qint64 textLimit = 0;      // text mode: the most the body may hold
    // Text mode, when set: a request fetched ahead moves its text here as
    // it grows, so that what waits for its fetch is not held in memory.
    QIODevice *spill = nullptr;
    qint64 spilled = 0;
    std::unique_ptr<ContentDecoder> decoder; // text mode: for a compressed body
    QUrl redirectRefused;
    QString writeError;        // why the sink refused the body
    int timeoutUnits = 0;      // the time-out in force when the request started
    qint64 written = 0;
    qint64 received = 0; // body bytes taken from the reply so far
    qint64 receivedBeforeStretch = 0;
    bool errorStatus = false;
    bool statusChecked = false;
    Ending ending = Ending::None;

    // The next answer to the request comes in `next` (the one before had no body).
    void answerFrom(QNetworkReply *next);
    // Looks at the answer's headers as soon as they are there.
    void takeHeaders();
    // Takes the body bytes the reply holds, into the sink or the text.
    void takeArrived();
    // At the end of a stretch of the time-out: less than the minimum arrived in it.
    void endStretch();
    // After the last readyRead: takes what is left and notes what the reader found.
    void settle();
    // After the last body byte: false when a compressed body did not end.
    bool decodedCompletely();
    void checkStatus();
    // Takes over the answer of a request fetched ahead for the same address:
    // its reply, its outcome, and its body (copied into this sink, or read
    // back from its spill into the text).
    void adopt(InetRequest &ahead);

    // Ends the request for `why`; the first reason given is the one reported.
    void end(Ending why)
    {
        if (ending == Ending::None)
            ending = why;
        reply->abort();
    }

private:
    void keepText();
    bool write(QIODevice &to, QByteArrayView bytes);
};
