#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QDialog;

// Keeps a dialog that no test answers from holding the run until the test's time-out: the event
// loop a dialog runs in keeps turning, so a dialog still open after `boundMs` fails the current
// test with what is on screen, and is closed (rejected) so that the test goes on and ends.
class DialogWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogWatch)

public:
    explicit DialogWatch(int boundMs = 30000, QObject *parent = nullptr);

    // The visible top-level windows, each with its title and the texts it shows.
    static QString onScreen();

private:
    void poll();

    QTimer m_poll;
    int m_boundMs;
    QHash<QDialog *, QElapsedTimer> m_open;
    QHash<QDialog *, QPointer<QDialog>> m_guards;
};
