#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QWidget;

// Keeps a question's buttons from taking input meant for something else, as browsers guard their
// permission and protocol dialogs: until the window has been on screen for InputDelayMs, no key or
// click reaches it (the second click of a double-click, or keys typed into the page under it as it
// appears); after that, neither does the release or the repeat of a key that went down before, nor
// the release of a mouse button pressed before. Shown again, it waits again.
class TInputDelay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TInputDelay)

public:
    static constexpr int InputDelayMs = 500;

    // Guards `window` (a top-level widget) and everything in it; owned by it.
    explicit TInputDelay(QWidget *window);

    // Whether the window takes input now.
    bool isOver() const { return m_over; }

Q_SIGNALS:
    // The window has been on screen long enough and takes input from now on.
    void over();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inWindow(QObject *object) const;
    bool letThrough(QEvent *event);
    void restart();

    QPointer<QWidget> m_window;
    QTimer m_delay;
    bool m_over = false;
    // Keys and mouse buttons that went down once the window took input: only theirs are let through.
    QSet<quint32> m_keysDown;
    int m_buttonsDown = 0;
};
