#include "DeckBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

// The builder's exit statuses (deck/build-deck.py).
constexpr int kBuilderWritten = 0;
constexpr int kBuilderNoOffice = 4;

// Debian's python3 has the Python-UNO bridge; another one first on the PATH
// may not. VELLORA_PYTHON names another interpreter.
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kScriptName = QStringLiteral("build-deck.py");

// A deck of a thousand slides takes a few minutes; a LibreOffice that hangs
// must not keep the program forever.
constexpr int kBuildLimitMinutes = 30;
// How long the builder may take to end LibreOffice once asked to stop.
constexpr int kStopMilliseconds = 40000;

QString python()
{
    const QString named = qEnvironmentVariable("VELLORA_PYTHON");
    return named.isEmpty() ? kPython : named;
}

} // namespace

bool DeckBuilder::isDeckFormat(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"pptx" || suffix == u"odp" || suffix == u"pdf";
}

QString DeckBuilder::script()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QStringList candidates = {
        programDir.filePath(QStringLiteral(VELLORA_DECK_BUILD_DIR) + u'/' + kScriptName),
        programDir.filePath(QStringLiteral(VELLORA_DECK_INSTALL_DIR) + u'/' + kScriptName),
    };
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return {};
}

DeckBuilder::Outcome DeckBuilder::build(const QString &importDir, const QString &deckFile, const Layout &layout)
{
    Outcome outcome;
    const QString builder = script();
    if (builder.isEmpty()) {
        outcome.error = QStringLiteral("the slide builder %1 is not installed next to the program.").arg(kScriptName);
        return outcome;
    }
    const QString interpreter = python();
    if (!QFileInfo(interpreter).isExecutable()) {
        outcome.result = Result::NoOffice;
        outcome.error = QStringLiteral("LibreOffice's Python-UNO bridge is not installed: there is no %1 "
                                       "(install libreoffice-impress and python3-uno).")
                            .arg(interpreter);
        return outcome;
    }
    if (m_cancelled)
        return outcome;

    m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    m_process.setProgram(interpreter);
    QStringList arguments{builder, QStringLiteral("--pictures-per-slide"), QString::number(layout.picturesPerSlide)};
    if (!layout.sources)
        arguments << QStringLiteral("--no-sources");
    arguments << QDir(importDir).absolutePath() << QFileInfo(deckFile).absoluteFilePath();
    m_process.setArguments(arguments);
    QEventLoop loop;
    QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&m_process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    bool overdue = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [this, &overdue] {
        overdue = true;
        cancel();
    });
    limit.start(std::chrono::minutes(kBuildLimitMinutes));
    m_process.start();
    if (m_process.state() != QProcess::NotRunning)
        loop.exec();

    const QString stderrText = QString::fromLocal8Bit(m_process.readAllStandardError()).trimmed();
    const bool ended = m_process.exitStatus() == QProcess::NormalExit && m_process.error() != QProcess::FailedToStart;
    if (m_cancelled) {
        outcome.error = overdue ? QStringLiteral("LibreOffice did not build the deck within %1 minutes.").arg(kBuildLimitMinutes)
                                : QStringLiteral("interrupted");
    } else if (!ended) {
        outcome.error = QStringLiteral("the slide builder did not run: ") + m_process.errorString();
    } else if (m_process.exitCode() == kBuilderWritten) {
        outcome.result = Result::Written;
    } else {
        outcome.result = m_process.exitCode() == kBuilderNoOffice ? Result::NoOffice : Result::Failed;
        // The builder's own message, without its name in front.
        outcome.error = stderrText.section(QStringLiteral("build-deck: "), -1);
        if (outcome.error.isEmpty())
            outcome.error = QStringLiteral("the slide builder ended with status %1.").arg(m_process.exitCode());
    }
    return outcome;
}

void DeckBuilder::cancel()
{
    // Asked once is enough: a repeated Ctrl-C waits like the first until
    // the builder has ended LibreOffice (or is killed).
    if (std::exchange(m_cancelled, true))
        return;
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM: the builder ends LibreOffice before it exits.
    m_process.terminate();
    QTimer::singleShot(kStopMilliseconds, &m_process, [this] {
        if (m_process.state() != QProcess::NotRunning)
            m_process.kill();
    });
}
