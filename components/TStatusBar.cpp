/*
 * Paints a row of text panels from a list of widths, alignments and texts. panelRect works out
 * each position from that list on demand, so painting and the partial repaint in setPanelText
 * agree on where a panel lies. A changed text leads to a repaint, accessibility events and then
 * panelTextChanged.
 */
#include "TStatusBar.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "TStatusBarAccessible.h"

TStatusBar::TStatusBar(QWidget *parent)
    : QWidget(parent)
{
    // Qt then skips clearing the background, so paintEvent has to fill all of the exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStatusBar::setPanels(const QVector<Panel> &panels)
{
    m_panels = panels;
    update();
}

void TStatusBar::setPanelText(int index, const QString &text)
{
    Panel &p = m_panels[index];
    if (p.text == text)
        return;
    const QString old = p.text;
    p.text = text;
    update(panelRect(index));
    // A screen reader following the panel (the clock) hears the new text.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface *panel = TStatusBarAccessible::panelInterface(this, index)) {
            QAccessibleEvent named(panel, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
            QAccessibleTextUpdateEvent changed(panel, 0, old, text);
            QAccessible::updateAccessibility(&changed);
        }
    }
    Q_EMIT panelTextChanged(index);
}

// The last panel ignores its own width and runs to the widget's edge. With widths 100, 50 and 80
// in a widget 400 wide, panel 2 starts at 150 and is 250 wide; in a widget 120 wide it gets width
// 0, not a negative one. The index must be valid.
QRect TStatusBar::panelRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels.at(i).width;
    const bool last = index == m_panels.size() - 1;
    const int right = last ? width() : left + m_panels.at(index).width;
    return QRect(left, 0, qMax(0, right - left), height());
}

QSize TStatusBar::sizeHint() const
{
    return QSize(200, 25);
}

void TStatusBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setFont(font());

    for (int i = 0; i < m_panels.size(); ++i) {
        const QRect r = panelRect(i);
        if (r.width() <= 0 || !r.intersects(event->rect()))
            continue;
        // The standard look: a sunken bevel around each panel.
        const QRect bevel = r.adjusted(0, 2, -2, 0);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(bevel.topLeft(), bevel.topRight());
        painter.drawLine(bevel.topLeft(), bevel.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(bevel.bottomLeft(), bevel.bottomRight());
        painter.drawLine(bevel.topRight(), bevel.bottomRight());

        const Panel &p = m_panels.at(i);
        if (p.text.isEmpty())
            continue;
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect textRect = bevel.adjusted(3, 1, -3, -1);
        painter.save();
        // Long text is cut at its own panel; restore lifts the clip before the next bevel is
        // drawn.
        painter.setClipRect(textRect);
        painter.drawText(textRect, int(p.alignment | Qt::AlignVCenter) | Qt::TextSingleLine, p.text);
        painter.restore();
    }
}
