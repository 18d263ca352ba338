#pragma once

#include <QLabel>

// A one-line label that cuts its text in the middle where it is wider than the label, so that a long
// file name neither widens its window nor loses its end (the extension). text() stays the whole
// text, and so does what a screen reader reads; the tooltip shows it whole while it is cut.
class TElidedLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TElidedLabel)

public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    // What the label shows: its text, or the text cut to the label's width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
};
