#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "Main_Frm.h"

class QWebEnginePage;

// The main window on a test page, and a way to answer the windows the browser opens.
namespace BrowserFixture {

// Shows the main window maximised on `url`, waits for the page, and gives it the keyboard.
// Null when the page did not load.
std::unique_ptr<TForm_Main> openMainWindow(const QUrl &url);

// Waits for the page's next load; true when it loaded.
bool waitForLoad(QWebEnginePage *page, int timeoutMs = 15000);

// Runs JavaScript in the page and waits for its result.
QVariant evaluate(QWebEnginePage *page, const QString &script);

// The centre of a widget, in screen coordinates (for real clicks).
QPoint centreOf(const QWidget *widget);

// Types text through the real X keyboard.
void type(const QString &text);

} // namespace BrowserFixture

// Answers a window as a user would, once it is the active window: `match` picks it, `action`
// runs once for it. Polls, because such windows often run their own modal loop.
class WindowDriver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowDriver)

public:
    using Match = std::function<bool(QWidget *)>;
    using Action = std::function<void(QWidget *)>;

    explicit WindowDriver(QObject *parent = nullptr);

    // Answers the next windows matching `match` with `actions`, in turn.
    void answer(const Match &match, const QList<Action> &actions);
    int answered() const { return m_answered; }

    template<class T>
    static Match ofType()
    {
        return [](QWidget *w) { return qobject_cast<T *>(w) != nullptr; };
    }

private:
    void poll();

    QTimer m_poll;
    Match m_match;
    QList<Action> m_actions;
    QPointer<QWidget> m_last;
    int m_answered = 0;
};
