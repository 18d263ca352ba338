#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers windows as a user would, once they are up: each new window the plan accepts gets the next
// action. Or follows steps: each waits for its condition, then acts once. Polls, because such
// windows often run their own modal loop; start it before the code that blocks in them.
class WindowDriver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowDriver)

public:
    using Match = std::function<bool(QWidget *)>;
    using Action = std::function<void(QWidget *)>;

    struct Plan
    {
        // The window up for an answer; the active window when not set.
        std::function<QWidget *()> window;
        // Whether that window is to be answered now (asked of each visible window not answered yet).
        Match match;
        // Run in turn, one for each window answered.
        QList<Action> actions;
        // For the windows beyond the list; when not set, the first of them is left alone and the
        // driver stops.
        Action beyond;
        // Gives up after this long (0: never): stops, notes timedOut() and runs `onTimeout`. After
        // the last action the wait goes on, or, when the time has already run out, 2 s more.
        int timeoutMs = 0;
        std::function<void()> onTimeout;
        int intervalMs = 20;
    };

    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit WindowDriver(QObject *parent = nullptr);

    void answer(const Plan &plan);
    // Answers the next active windows that `match` accepts with `actions`, in turn.
    void answer(const Match &match, const QList<Action> &actions);
    // Takes `steps` in turn, from now on, in place of a plan.
    void follow(QList<Step> steps);
    void stop();

    // Windows answered so far, those beyond the list included.
    int shown() const { return m_shown; }
    bool timedOut() const { return m_timedOut; }
    // Whether every step has been taken.
    bool done() const { return m_steps.isEmpty(); }

    template<class T>
    static Match ofType()
    {
        return [](QWidget *w) { return qobject_cast<T *>(w) != nullptr; };
    }

private:
    void poll();
    void takeStep();
    void giveUp();

    QTimer m_poll;
    QTimer m_timeout;
    Plan m_plan;
    QList<Step> m_steps;
    QPointer<QWidget> m_current;
    int m_shown = 0;
    bool m_timedOut = false;
    // An action may wait in an event loop of its own, where the polling goes on.
    bool m_busy = false;
};
