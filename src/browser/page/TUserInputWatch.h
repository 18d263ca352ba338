#pragma once

#include <QObject>

class QWebEnginePage;
class QWebEngineView;

// The user's presses in one browser view: mouse buttons, keys and touches in the view and in the
// widget the engine puts the page in, counted. What a page does again "in answer to the user" is
// what comes after a new one.
class TUserInputWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TUserInputWatch)

public:
    explicit TUserInputWatch(QWebEngineView *view);

    // The watch of the view that shows `page`; null when it has none.
    static TUserInputWatch *of(const QWebEnginePage *page);

    quint64 inputs() const { return m_inputs; }

Q_SIGNALS:
    // A press has come, counted already.
    void pressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWebEngineView *m_view = nullptr;
    quint64 m_inputs = 0;
};
