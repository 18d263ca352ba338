/*
 * Answers message boxes from a timer, which goes on firing inside the box's own event loop.
 * answer() loads the list of actions and starts two timers: one polls for a box that is ready, the
 * other ends the wait by cancelling whatever box is open. poll() takes one action from the list
 * for a box it has not just answered, and falls back to Escape when the list is empty.
 */
#include "PromptDriver.h"

#include <QApplication>

#include "DesktopTools.h"
#include "TRzBitBtn.h"
#include "Unit_MessageBox.h"

PromptDriver::PromptDriver(QObject *parent)
    : QObject(parent)
{
    m_poll.setInterval(20);
    connect(&m_poll, &QTimer::timeout, this, &PromptDriver::poll);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        m_poll.stop();
        if (Form_MessageBox)
            Form_MessageBox->setModalResult(mrCancel);
    });
}

void PromptDriver::answer(const QList<Action> &actions, int timeoutMs)
{
    m_actions = actions;
    m_shown = 0;
    // Forgetting the last box lets one that is already open be answered under the new list.
    m_current = nullptr;
    m_timedOut = false;
    m_poll.start();
    m_timeout.start(timeoutMs);
}

void PromptDriver::poll()
{
    TForm_MessageBox *dialog = Form_MessageBox.data();
    if (!dialog || dialog == m_current || !dialog->isVisible() || !dialog->isActiveWindow()
        || QApplication::focusWidget() != dialog->RzBitBtn_Cancel())
        return;
    // Some window managers (kwin) announce the activation a moment before the X input focus
    // follows; keys sent in between would go to the window before.
    if (!DesktopTools::hasInputFocus(dialog))
        return;
    // Noted before the action runs, so a poll from an event loop inside the action does not answer
    // this box twice.
    m_current = dialog;
    ++m_shown;
    const Action action = m_actions.isEmpty() ? keys(QStringLiteral("Escape")) : m_actions.takeFirst();
    action(dialog);
    // With no actions left, the timer goes on with what remains, say 4000 ms. remainingTime() is 0
    // when overdue and -1 when stopped; both give 2000 ms.
    if (m_actions.isEmpty())
        m_timeout.start(m_timeout.remainingTime() > 0 ? m_timeout.remainingTime() : 2000);
}

PromptDriver::Action PromptDriver::keys(const QString &xdotoolKeys)
{
    return [xdotoolKeys](TForm_MessageBox *) {
        for (const QString &key : xdotoolKeys.split(u' ', Qt::SkipEmptyParts))
            DesktopTools::key(key);
    };
}

PromptDriver::Action PromptDriver::clickOk()
{
    return [](TForm_MessageBox *dialog) {
        QWidget *b = dialog->RzBitBtn_Ok();
        DesktopTools::click(b->mapToGlobal(b->rect().center()));
    };
}

PromptDriver::Action PromptDriver::clickCancel()
{
    return [](TForm_MessageBox *dialog) {
        QWidget *b = dialog->RzBitBtn_Cancel();
        DesktopTools::click(b->mapToGlobal(b->rect().center()));
    };
}
