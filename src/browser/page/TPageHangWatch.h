#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "TUnresponsiveDialog.h"

class QWebEngineView;
class QWidget;

// Notices a page whose renderer has stopped answering, as browsers do: by what it does not answer.
// While the page loads, and whenever the user sends it a key or a click, and for a few seconds
// after, the renderer is asked a trivial question; a page that has not answered for
// UnresponsiveAfterMs gets the browser's question ("页面无响应": wait, or load it again), which goes
// by itself as soon as the page answers again. A page where nothing happens is asked nothing.
// Nothing is asked while the page waits on a dialog of its own (it cannot answer then) or while a
// question of the program's holds the pages.
class TPageHangWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPageHangWatch)

public:
    static constexpr int UnresponsiveAfterMs = 10000;
    // How often the page is asked while something happens in it, and how long after.
    static constexpr int ProbeIntervalMs = 2000;
    static constexpr int WatchAfterActivityMs = 6000;
    // A key sent to the page this recently: the user is typing, and the question comes up without
    // taking the keyboard.
    static constexpr int TypingPauseMs = 3000;

    explicit TPageHangWatch(QWebEngineView *view);

    // The question, while it is open.
    TUnresponsiveDialog *question() const { return m_question; }
    // Whether the page is being asked now (it loaded or took input lately, or it has not answered).
    bool watching() const { return m_probeTimer.isActive() || m_waiting; }
    // How long the page has not answered; 0 when it has.
    qint64 unansweredForMs() const { return m_waiting ? m_probeSent.elapsed() : 0; }

Q_SIGNALS:
    // The user chose to load the unresponsive page again.
    void reloadRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWidget(QWidget *widget);
    void activity();
    void tick();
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
    QElapsedTimer m_lastActivity;
    QElapsedTimer m_lastKey;
    QElapsedTimer m_probeSent;
    bool m_waiting = false;
    quint64 m_probe = 0;
    QPointer<TUnresponsiveDialog> m_question;
};
