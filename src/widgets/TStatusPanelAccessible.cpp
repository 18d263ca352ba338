/*
 * Exposes one status bar panel as a read-only piece of text with its place on screen. It stores
 * only the bar and a panel index and asks the bar again on each call, so text and geometry are
 * current without any notification. The interface can outlast its panel, which is why the methods
 * that read the panel go through isValid() first and answer with empty values when it fails.
 */
#include "TStatusPanelAccessible.h"

#include <QFontMetrics>

#include "TStatusBar.h"

TStatusPanelAccessible::TStatusPanelAccessible(TStatusBar *bar, int panel)
    : m_bar(bar)
    , m_panel(panel)
{
}

// The index can fall out of range when the bar is given a shorter list of panels.
bool TStatusPanelAccessible::isValid() const
{
    return m_bar && m_panel < m_bar->panelCount();
}

QObject *TStatusPanelAccessible::object() const
{
    // Panels are no objects of their own; events about a panel go out through its interface.
    return nullptr;
}

QAccessibleInterface *TStatusPanelAccessible::parent() const
{
    return m_bar ? QAccessible::queryAccessibleInterface(m_bar.data()) : nullptr;
}

QString TStatusPanelAccessible::panelText() const
{
    return isValid() ? m_bar->panelText(m_panel) : QString();
}

QString TStatusPanelAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
    case QAccessible::Value:
        return panelText();
    default:
        return {};
    }
}

QRect TStatusPanelAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRect r = m_bar->panelRect(m_panel);
    // Only the corner is converted to screen coordinates; the size is the same in both.
    return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State TStatusPanelAccessible::state() const
{
    QAccessible::State s;
    s.readOnly = true;
    if (!isValid() || !m_bar->isVisible() || m_bar->panelRect(m_panel).isEmpty())
        s.invisible = true;
    return s;
}

void *TStatusPanelAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return nullptr;
}

void TStatusPanelAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

// Offsets are clamped, and a negative end means the end of the text: on "Ready", 2 and -1 give
// "ady", while 3 and 1 give an empty string.
QString TStatusPanelAccessible::text(int startOffset, int endOffset) const
{
    const QString all = panelText();
    startOffset = qBound(0, startOffset, int(all.size()));
    endOffset = endOffset < 0 ? int(all.size()) : qBound(startOffset, endOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int TStatusPanelAccessible::characterCount() const
{
    return int(panelText().size());
}

QRect TStatusPanelAccessible::characterRect(int offset) const
{
    // Where the bar draws the text: left-aligned from the panel's inner edge, or centred.
    const QString all = panelText();
    if (!isValid() || offset < 0 || offset >= all.size())
        return {};
    const QFontMetrics fm(m_bar->font());
    const QRect panel = rect();
    // The 8 pixels are the bar's own insets: 3 on the left, and 3 plus the bevel's 2 on the right.
    // These figures must change together with TextRect and BevelRect in TStatusBar. A centred
    // 40-pixel text in a panel 100 wide starts at 3 + (92 - 40) / 2 = 29.
    const int inner = panel.width() - 8;
    const int width = fm.horizontalAdvance(all);
    const int left = panel.left() + 3
        + ((m_bar->panel(m_panel).alignment & Qt::AlignHCenter) ? qMax(0, (inner - width) / 2) : 0);
    // The character's position is the width of all the text before it.
    const int x = left + fm.horizontalAdvance(all.left(offset));
    return QRect(x, panel.top() + (panel.height() - fm.height()) / 2, fm.horizontalAdvance(all.at(offset)),
                 fm.height());
}

// Takes a screen point, since characterRect() builds on rect(); a point on no character gives -1.
int TStatusPanelAccessible::offsetAtPoint(const QPoint &point) const
{
    for (int i = 0; i < characterCount(); ++i)
        if (characterRect(i).contains(point))
            return i;
    return -1;
}

QString TStatusPanelAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return {};
}
