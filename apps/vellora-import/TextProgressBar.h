#pragma once

#include "core/Screens.h"

#include <cstdio>
#include <functional>

// The progress display of unattended runs: a text bar with the dialog's own
// texts on standard error, e.g.
//   [#########-----------] Loading 15 from My Favorites.  7 of 15 loaded.
// On a terminal the bar is redrawn in place; otherwise every step is a line.
class TextProgressBar : public ProgressScreen
{
public:
    // `interrupted` reports a Ctrl-C, the only way to cancel here; it acts
    // like the dialog's Cancel but, unlike a click, is never forgotten when a
    // new phase starts.
    explicit TextProgressBar(FILE *stream, std::function<bool()> interrupted = {});

    void setupProgress(const QString &szMsg, qint32 lNum) override;
    void addOne() override;
    bool bCancel() const override;
    void unload() override;

    // Ends a bar drawn in place, so that the next line starts clean.
    void endLine();
    // A bar of another step of the run, with a text of its own.
    void drawStep(qint32 value, qint32 lNum, const QString &text);

    static QString bar(qint32 value, qint32 lNum);

private:
    void draw(const QString &text);

    FILE *m_stream;
    std::function<bool()> m_interrupted;
    bool m_terminal;
    bool m_lineOpen = false;
    QString m_msg;
    qint32 m_num = 0;
    qint32 m_value = 0;
};
