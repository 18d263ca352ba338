#pragma once

#include <QFrame>

class QAction;
class QPushButton;

// Shown over a page whose renderer kept dying: says so, and offers to load it again. It takes the
// page's place as its sibling (the page is hidden meanwhile), so that a screen reader finds the
// notice, a notification read out as it appears, and not the dead page.
class TPageStoppedNotice final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPageStoppedNotice)

public:
    explicit TPageStoppedNotice(QWidget *page);

    // Covers `page` (a child of the same parent) and shows the notice.
    void showOver(QWidget *page);

    QPushButton *Button_Reload() const { return m_reload; }

Q_SIGNALS:
    void reloadRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void place();

    QWidget *m_page = nullptr;
    QPushButton *m_reload = nullptr;
    QAction *m_reloadKeys = nullptr;
};
