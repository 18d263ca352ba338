#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "TUnresponsiveDialog.h"

class QWebEngineView;

// Asks the page's renderer a trivial question every few seconds; a page that has not answered for
// UnresponsiveAfterMs gets the browser's question ("页面无响应": wait, or load it again), which goes
// by itself as soon as the page answers again. Nothing is asked while the page waits on a dialog
// of its own (it cannot answer then) or while a question of the program's holds the pages.
class TPageHangWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPageHangWatch)

public:
    static constexpr int UnresponsiveAfterMs = 10000;
    static constexpr int ProbeIntervalMs = 2000;

    explicit TPageHangWatch(QWebEngineView *view);

    // The question, while it is open.
    TUnresponsiveDialog *question() const { return m_question; }

Q_SIGNALS:
    // The user chose to load the unresponsive page again.
    void reloadRequested();

private:
    void probe();
    void answered();
    void overdue();
    void forgetProbe();
    bool pageCanAnswer() const;
    void ask();
    void closeQuestion();

    QWebEngineView *m_view = nullptr;
    QTimer m_probeTimer;
    QTimer m_deadline;
    bool m_waiting = false;
    quint64 m_probe = 0;
    QPointer<TUnresponsiveDialog> m_question;
};
