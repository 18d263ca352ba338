/*
 * Lays out and paints the label's text itself in place of QLabel's painting. The text goes through
 * QTextLayout as it stands, so markup in it is not interpreted.
 */
#include "TRzLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

TRzLabel::TRzLabel(QWidget *parent)
    : QLabel(parent)
{
}

void TRzLabel::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void TRzLabel::paintEvent(QPaintEvent *)
{
    const QString text = this->text();
    if (text.isEmpty())
        return;

    QPainter painter(this);
    painter.setPen(m_textColor);
    painter.setFont(font());

    const QRect box = contentsRect();
    // Only the horizontal alignment goes to the layout; the vertical part is applied to the
    // finished block further down.
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);

    QTextLayout layout(text, font());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line takes its share of the text when its width is set, so this must come before its
        // height is read.
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    qreal top = box.top();
    // A 30-pixel text centred in a 40-pixel box moves down by 5; one that does not fit starts at
    // the top and is clipped below.
    if (height < box.height()) {
        if (alignment() & Qt::AlignVCenter)
            top += (box.height() - height) / 2;
        else if (alignment() & Qt::AlignBottom)
            top += box.height() - height;
    }
    painter.setClipRect(box);
    layout.draw(&painter, QPointF(box.left(), top));
}
