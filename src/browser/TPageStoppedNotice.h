#pragma once

#include <QFrame>

class QPushButton;

// Shown over a page whose renderer kept dying: says so, and offers to load it again.
class TPageStoppedNotice final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPageStoppedNotice)

public:
    explicit TPageStoppedNotice(QWidget *parent);

    // Covers `page` (a child of the same parent) and shows the notice.
    void showOver(QWidget *page);

    QPushButton *Button_Reload() const { return m_reload; }

Q_SIGNALS:
    void reloadRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *m_reload = nullptr;
};
