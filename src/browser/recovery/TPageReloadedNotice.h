#pragma once

#include <QFrame>

class QPushButton;

// A strip along the top of a page that was loaded again after its renderer died: says so, so that
// the user knows why what they had typed is gone. It goes with the next load, or when closed.
// It lies over the page as the page's sibling: a screen reader sees of the page's view only the
// page's own content, and would not find the strip inside it. For a screen reader it is a
// notification, read out as it appears.
class TPageReloadedNotice final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPageReloadedNotice)

public:
    explicit TPageReloadedNotice(QWidget *page);

    void showOverPage();

    QPushButton *Button_Close() const { return m_close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_page = nullptr;
    QPushButton *m_close = nullptr;
};
