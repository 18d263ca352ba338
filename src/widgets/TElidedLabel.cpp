/*
 * Draws a label's text cut in the middle when it is too wide, and leaves painting to QLabel when
 * it fits. Painting, the tooltip and the elision test all go through shownText(), which measures
 * against textRect(), so they agree on whether the text is cut.
 */
#include "TElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

TElidedLabel::TElidedLabel(QWidget *parent)
    : QLabel(parent)
{
}

QRect TElidedLabel::textRect() const
{
    return contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
}

QString TElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect().width());
}

QSize TElidedLabel::minimumSizeHint() const
{
    // A few characters around the cut, whatever the text's length.
    QSize size = QLabel::minimumSizeHint();
    // The width outside the text area (frame and margins) is added back; a short text keeps its
    // own smaller hint.
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("MM…MM")) + width() - textRect().width();
    size.setWidth(qMin(size.width(), few));
    return size;
}

bool TElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isElided())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Handled even when nothing is cut, so QLabel doesn't process the event too.
        return true;
    }
    return QLabel::event(event);
}

void TElidedLabel::paintEvent(QPaintEvent *event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), shownText(), foregroundRole());
}
