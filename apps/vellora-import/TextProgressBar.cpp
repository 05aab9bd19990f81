/*
 * Draws a 20-column text bar followed by a message on a stream. On a terminal it redraws in place
 * with a carriage return; otherwise it writes one line per step. setupProgress, addOne and
 * drawStep each store the value and total and pass through draw. endLine closes an in-place line
 * so later output starts on a fresh one.
 */
#include "TextProgressBar.h"

#include "core/ProgressText.h"

#include <unistd.h>

namespace {
constexpr int kBarWidth = 20;
}

TextProgressBar::TextProgressBar(FILE *stream, std::function<bool()> interrupted)
    : m_stream(stream)
    , m_interrupted(std::move(interrupted))
    , m_terminal(::isatty(::fileno(stream)) == 1)
{
}

// For example, 7 of 15 gives 7*20/15 = 9 filled and 11 empty columns. A total of zero or less
// draws an empty bar.
QString TextProgressBar::bar(qint32 value, qint32 lNum)
{
    // More steps than announced keep the bar full.
    const qint64 filled = lNum > 0 ? qBound<qint64>(qint64(0), qint64(value) * kBarWidth / lNum, qint64(kBarWidth)) : 0;
    return u'[' + QString(filled, u'#') + QString(kBarWidth - filled, u'-') + u']';
}

void TextProgressBar::setupProgress(const QString &szMsg, qint32 lNum)
{
    m_num = lNum;
    m_msg = szMsg;
    m_value = 0;
    draw(ProgressText::starting(m_msg));
}

void TextProgressBar::addOne()
{
    ++m_value;
    draw(ProgressText::step(m_msg, m_value, m_num));
}

bool TextProgressBar::bCancel() const
{
    return m_interrupted && m_interrupted();
}

void TextProgressBar::unload()
{
    endLine();
}

void TextProgressBar::endLine()
{
    // A line is open only after drawing on a terminal; other streams already end each step with a
    // newline.
    if (!m_lineOpen)
        return;
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
    m_lineOpen = false;
}

void TextProgressBar::drawStep(qint32 value, qint32 lNum, const QString &text)
{
    m_value = value;
    m_num = lNum;
    draw(text);
}

void TextProgressBar::draw(const QString &text)
{
    const QByteArray line = (bar(m_value, m_num) + u' ' + text).toUtf8();
    if (m_terminal) {
        // Back to the line's start, draw, clear what a longer text left behind.
        std::fputc('\r', m_stream);
        std::fwrite(line.constData(), 1, size_t(line.size()), m_stream);
        std::fputs("\x1b[K", m_stream);
        m_lineOpen = true;
    } else {
        std::fwrite(line.constData(), 1, size_t(line.size()), m_stream);
        std::fputc('\n', m_stream);
    }
    std::fflush(m_stream);
}
