#include "platform/ConsolePrompt.h"

ConsolePrompt::ConsolePrompt(FILE *stream)
    : m_stream(stream)
{
}

QString ConsolePrompt::formatLine(const QString &text, const QString &title)
{
    // A text that begins with its title already ("Error: Unsupported
    // Document Type." under "Error") says it once.
    const QString prefix = title + QStringLiteral(": ");
    QString line = text.startsWith(prefix) ? text : prefix + text;
    // One message, one line: a reader (or a script) splits on line ends.
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r')
            c = u' ';
    }
    return line;
}

Prompt::Answer ConsolePrompt::show(const QString &text, const QString &title, Buttons buttons, Icon)
{
    const QByteArray line = formatLine(text, title).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), m_stream);
    std::fflush(m_stream);
    return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
}
