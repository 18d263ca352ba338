#pragma once

#include <QTimer>

#include "TPageStrip.h"

class QLabel;
class QPushButton;

// A strip along the top of a page the server answered with an error of its own, or sent only in
// part: says what happened and counts down to the program's next try, with 重试 to try at once.
// The server's page stays visible below it. For a screen reader it is a notification named by
// its text, read out as it appears; the countdown is not read out again at each second.
class TPageRetryNotice final : public TPageStrip
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPageRetryNotice)

public:
    explicit TPageRetryNotice(QWidget *page);

    // `what` happened; the next try comes in `seconds`.
    void showRetry(const QString &what, int seconds);
    // The try has begun: said until its outcome is known.
    void showRetrying();

    QLabel *Label_Notice() const { return m_text; }
    QPushButton *Button_Retry() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    void showRemaining();

    QLabel *m_text = nullptr;
    QPushButton *m_retry = nullptr;
    QTimer m_tick;
    QString m_what;
    int m_seconds = 0;
};
