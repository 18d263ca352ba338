#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class TForm_MessageBox;

// Answers the exit question the way a user does, once it is on screen and has the focus.
// Start it before the code that blocks in the question; it gives up (Cancel) after `timeoutMs`.
class PromptDriver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PromptDriver)

public:
    using Action = std::function<void(TForm_MessageBox *)>;

    explicit PromptDriver(QObject *parent = nullptr);

    // Runs `action` on each question that appears, in turn; questions beyond the list are cancelled.
    void answer(const QList<Action> &actions, int timeoutMs = 15000);

    int shown() const { return m_shown; }
    bool timedOut() const { return m_timedOut; }

    // Actions: keys through the real X keyboard (xdotool syntax), or a real click on a button.
    static Action keys(const QString &xdotoolKeys);
    static Action clickOk();
    static Action clickCancel();

private:
    void poll();

    QTimer m_poll;
    QTimer m_timeout;
    QList<Action> m_actions;
    TForm_MessageBox *m_current = nullptr;
    int m_shown = 0;
    bool m_timedOut = false;
};
