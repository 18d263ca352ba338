#include "TStatusBar.h"

#include <numeric>

#include <QAccessible>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "TStatusBarAccessible.h"

TStatusBar::TStatusBar(QWidget *parent)
    : QWidget(parent)
{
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
    const QVector<int> before = panelWidths();
    p.text = text;
    if (panelWidths() == before)
        update(panelRect(index));
    else
        update();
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

int TStatusBar::textWidth(int index) const
{
    // The bevel and the text's margins inside it (see paintEvent).
    const QString &text = m_panels.at(index).text;
    return text.isEmpty() ? 0 : QFontMetrics(font()).horizontalAdvance(text) + 8;
}

QVector<int> TStatusBar::panelWidths() const
{
    QVector<int> widths;
    int fixed = 0;
    for (int i = 0; i + 1 < m_panels.size(); ++i) {
        widths << m_panels.at(i).width;
        fixed += m_panels.at(i).width;
    }
    if (m_panels.isEmpty())
        return widths;
    // Where the bar is too narrow for all its texts (a small screen, or a high scale factor), the fixed
    // panels give up the room their texts do not need, so that the last one's text shows too.
    const int deficit = fixed + textWidth(int(m_panels.size()) - 1) - width();
    if (deficit > 0) {
        QVector<int> slack;
        int totalSlack = 0;
        for (int i = 0; i < widths.size(); ++i) {
            slack << qMax(0, widths.at(i) - textWidth(i));
            totalSlack += slack.last();
        }
        int take = qMin(deficit, totalSlack);
        for (int i = 0; i < widths.size() && take > 0 && totalSlack > 0; ++i) {
            const int give = qMin(take, (slack.at(i) * qMin(deficit, totalSlack) + totalSlack - 1) / totalSlack);
            widths[i] -= give;
            take -= give;
        }
    }
    widths << qMax(0, width() - std::accumulate(widths.cbegin(), widths.cend(), 0));
    return widths;
}

QRect TStatusBar::panelRect(int index) const
{
    const QVector<int> widths = panelWidths();
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += widths.at(i);
    const bool last = index == m_panels.size() - 1;
    const int right = last ? width() : left + widths.at(index);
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
        painter.setClipRect(textRect);
        painter.drawText(textRect, int(p.alignment | Qt::AlignVCenter) | Qt::TextSingleLine, p.text);
        painter.restore();
    }
}
