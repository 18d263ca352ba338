#pragma once

#include <QFrame>
#include <QPointer>

class QBoxLayout;

// A strip along the top of a page, as a browser's info bar: it has room of its own above the
// page's view, which is laid out below it while it shows and gets the room back when it goes.
// It is the view's sibling: a screen reader sees of the page's view only the page's own content,
// and would not find the strip inside it.
class TPageStrip : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPageStrip)

public:
    explicit TPageStrip(QWidget *page);

    void showAbovePage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The layout the page is laid out in, from top to bottom; null when it has none.
    QBoxLayout *pageLayout() const;
    void placeOverPage();

    // The page may go first: the strip is its sibling.
    QPointer<QWidget> m_page;
    bool m_overPage = false;
};
