#pragma once

#include <QObject>

class QWidget;

// A form that waits for its own work (a download, say) with the event loop
// running shows the busy pointer and takes no input for as long as this
// lives: a click or a key meant for it is dropped, so that nothing starts
// another piece of work in the middle of this one or closes the form under
// it. Other windows, such as the message boxes shown meanwhile, take input
// as usual.
class BusyForm : public QObject
{
public:
    explicit BusyForm(QWidget &form);
    ~BusyForm() override;
    BusyForm(const BusyForm &) = delete;
    BusyForm &operator=(const BusyForm &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_form;
};
