/*
 * Fails the running test when a dialog stays open past a limit, then rejects that dialog. A timer
 * drives poll(), which drops dialogs that have gone, starts a clock for new ones and then compares
 * the clocks with the limit. Two hashes keyed by the dialog's address hold the clock and a guarded
 * pointer, so an entry has to enter and leave both together.
 */
#include "DialogWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

DialogWatch::DialogWatch(int boundMs, QObject *parent)
    : QObject(parent)
    , m_boundMs(boundMs)
{
    m_poll.setInterval(250);
    connect(&m_poll, &QTimer::timeout, this, &DialogWatch::poll);
    m_poll.start();
}

QString DialogWatch::onScreen()
{
    QStringList lines;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QStringList texts;
        // findChildren() also descends into dialogs parented to this window; the window() test
        // keeps their texts out, since they are top-level windows with a line of their own.
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->window() == window && label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (button->window() == window && button->isVisible() && !button->text().isEmpty())
                texts << QLatin1Char('[') + button->text() + QLatin1Char(']');
        for (const QLineEdit *edit : window->findChildren<QLineEdit *>())
            if (edit->window() == window && edit->isVisible())
                texts << QLatin1Char('<') + edit->text() + QLatin1Char('>');
        lines << QStringLiteral("%1 \"%2\"%3: %4")
                     .arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle(),
                          window->isActiveWindow() ? QStringLiteral(" (active)") : QString(),
                          texts.join(QStringLiteral(" | ")).replace(u'\n', u' '));
    }
    return lines.join(u'\n');
}

void DialogWatch::poll()
{
    // Forget what has gone or was hidden; note what is new.
    for (auto it = m_guards.begin(); it != m_guards.end();) {
        // The guard turns null when its dialog is destroyed. Clearing such entries before the scan
        // below gives a new dialog at the same address a fresh clock.
        if (!it.value() || !it.value()->isVisible()) {
            m_open.remove(it.key());
            it = m_guards.erase(it);
        } else {
            ++it;
        }
    }
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (!dialog || !dialog->isVisible() || m_guards.contains(dialog))
            continue;
        m_guards.insert(dialog, dialog);
        m_open[dialog].start();
    }

    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        if (it.value().elapsed() < m_boundMs)
            continue;
        // Copied because the removals below invalidate the iterator. For the same reason the
        // method returns after one report; another overdue dialog waits for the next poll.
        QDialog *const key = it.key();
        const QPointer<QDialog> dialog = m_guards.value(key);
        // Built before reject(), while the dialog's texts are still visible. A bound of 30000
        // prints as 30 s.
        const QString message = QStringLiteral("a dialog stayed open for %1 s with nothing answering it; on screen:\n%2")
                                    .arg(m_boundMs / 1000)
                                    .arg(onScreen());
        m_open.remove(key);
        m_guards.remove(key);
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        if (dialog)
            dialog->reject();
        return;
    }
}
