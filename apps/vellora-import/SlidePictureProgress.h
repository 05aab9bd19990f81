#pragma once

#include <QObject>
#include <QString>

#include <cstdio>
#include <memory>

class QProgressDialog;
class TextProgressBar;

// How the making of the deck's pictures shows: in windows a progress dialog
// with a Cancel button (it comes up only when the pictures take a moment),
// otherwise a text bar on standard error.
class SlidePictureProgress : public QObject
{
    Q_OBJECT
public:
    SlidePictureProgress(bool windowed, FILE *stream);
    ~SlidePictureProgress() override;

    void show(int done, int total);

    static QString text(int done, int total);

signals:
    void cancelled();

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    std::unique_ptr<TextProgressBar> m_bar;
};
