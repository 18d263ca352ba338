#pragma once

#include <QObject>

class QSocketNotifier;

// The signals by which the system ends a program (SIGTERM from a session or service manager,
// SIGINT from a terminal, SIGHUP when the terminal or session goes), turned into a Qt signal on
// the GUI thread. The handler only writes the signal's number into a socket; everything else
// happens in the event loop. One object at a time; the default handling comes back when it goes.
// Where the system has no such signals (Windows) it never emits.
class TEndSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TEndSignals)

public:
    explicit TEndSignals(QObject *parent = nullptr);
    ~TEndSignals() override;

Q_SIGNALS:
    void endRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
