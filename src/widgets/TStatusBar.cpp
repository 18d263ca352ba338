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

namespace {

// The sunken bevel inside a panel's rectangle, and the text's room inside the bevel.
QRect BevelRect(const QRect &panel) { return panel.adjusted(0, 2, -2, 0); }
QRect TextRect(const QRect &panel) { return BevelRect(panel).adjusted(3, 1, -3, -1); }

} // namespace

void TStatusBar::setPanels(const QVector<Panel> &panels)
{
    m_panels = panels;
    m_textWidths.fill(-1, m_panels.size());
    m_widths.clear();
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
    m_textWidths[index] = -1;
    m_widths.clear();
    // The clock's tick: only the text changes, so only the text's room is painted again.
    if (panelWidths() == before)
        update(TextRect(panelRect(index)));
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
    // Measured once per text: shaping it again on every paint was most of a clock tick's cost.
    int &cached = m_textWidths[index];
    if (cached < 0) {
        const QString &text = m_panels.at(index).text;
        cached = text.isEmpty() ? 0 : QFontMetrics(font()).horizontalAdvance(text) + 8;
    }
    return cached;
}

const QVector<int> &TStatusBar::panelWidths() const
{
    if (m_widths.isEmpty() || m_widthsForWidth != width()) {
        m_widths = computePanelWidths();
        m_widthsForWidth = width();
    }
    return m_widths;
}

QVector<int> TStatusBar::computePanelWidths() const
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
    const QVector<int> &widths = panelWidths();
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
        const QRect textRect = TextRect(r);
        if (!textRect.contains(event->rect())) {
            // The standard look: a sunken bevel around each panel.
            const QRect bevel = BevelRect(r);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(bevel.topLeft(), bevel.topRight());
            painter.drawLine(bevel.topLeft(), bevel.bottomLeft());
            painter.setPen(palette().color(QPalette::Light));
            painter.drawLine(bevel.bottomLeft(), bevel.bottomRight());
            painter.drawLine(bevel.topRight(), bevel.bottomRight());
        }

        const Panel &p = m_panels.at(i);
        if (p.text.isEmpty())
            continue;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.save();
        painter.setClipRect(textRect);
        painter.drawText(textRect, int(p.alignment | Qt::AlignVCenter) | Qt::TextSingleLine, p.text);
        painter.restore();
    }
}

void TStatusBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_textWidths.fill(-1);
        m_widths.clear();
    }
    QWidget::changeEvent(event);
}
