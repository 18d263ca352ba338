/*
 * Draws a window's skinned frame and turns presses on it into resize requests. Each widget is one
 * side of the frame. edgesAt() decides which edges a point grips, and both the press and the
 * cursor shape use it, so they agree. For painting, each side draws the whole window's frame
 * through paintFrame(), shifted so that only its own part shows.
 */
#include "TSkinBorder.h"

#include <QMouseEvent>
#include <QPainter>

#include "TSkinTheme.h"

TSkinBorder::TSkinBorder(Qt::Edge side, std::shared_ptr<const TSkinTheme> theme, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
    , m_theme(std::move(theme))
{
    // Without tracking, moves arrive only while a button is held and the cursor would not change
    // on hovering.
    setMouseTracking(true);
    // Qt does not clear the background first, so the painting has to cover the strip.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSkinBorder::setResizable(bool on)
{
    m_resizable = on;
    // mouseMoveEvent() returns early from now on and would leave the last resize cursor standing.
    if (!on)
        unsetCursor();
}

Qt::Edges TSkinBorder::edgesAt(const QPoint &pos) const
{
    Qt::Edges edges = m_side;
    const QWidget *w = window();
    // Corners are measured in the window's coordinates, since a strip need not start at the
    // window's corner.
    const QPoint at = mapTo(w, pos);
    // Corners grip along the caption's height, as window frames usually do.
    const int grip = m_theme->metrics.captionHeight;
    // With a caption height of 24 and a window 300 wide, x below 24 adds the left edge and x from
    // 276 adds the right; between them only the strip's own side grips.
    if (m_side == Qt::TopEdge || m_side == Qt::BottomEdge) {
        if (at.x() < grip)
            edges |= Qt::LeftEdge;
        else if (at.x() >= w->width() - grip)
            edges |= Qt::RightEdge;
    } else {
        if (at.y() < grip)
            edges |= Qt::TopEdge;
        else if (at.y() >= w->height() - grip)
            edges |= Qt::BottomEdge;
    }
    return edges;
}

void TSkinBorder::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_resizable) {
        m_pressOrigin = event->globalPosition().toPoint();
        Q_EMIT resizeRequested(edgesAt(event->position().toPoint()));
    }
}

void TSkinBorder::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_resizable)
        return;
    const Qt::Edges e = edgesAt(event->position().toPoint());
    // edgesAt() returns one edge or two adjoining ones, so these four pairs are all the corners.
    const bool diagonalDown = e == (Qt::TopEdge | Qt::LeftEdge) || e == (Qt::BottomEdge | Qt::RightEdge);
    const bool diagonalUp = e == (Qt::TopEdge | Qt::RightEdge) || e == (Qt::BottomEdge | Qt::LeftEdge);
    setCursor(diagonalDown ? Qt::SizeFDiagCursor
              : diagonalUp ? Qt::SizeBDiagCursor
              : (e & (Qt::LeftEdge | Qt::RightEdge)) ? Qt::SizeHorCursor
                                                     : Qt::SizeVerCursor);
}

void TSkinBorder::setActiveLook(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void TSkinBorder::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Moves the origin to the window's top-left: a strip at (0, 400) draws shifted by -400, so
    // gradient and lines meet those of its neighbours.
    p.translate(-mapTo(window(), QPoint()));
    paintFrame(p, *m_theme, window(), m_border, m_theme->metrics.captionHeight, m_active);
}

// Works in window coordinates throughout; the painter must be shifted beforehand if it draws on a
// child.
void TSkinBorder::paintFrame(QPainter &p, const TSkinTheme &theme, const QWidget *window, int border,
                             int captionHeight, bool active)
{
    const TSkinTheme::Colours &c = theme.colours;
    const QRect all = window->rect();
    const int band = border + captionHeight;

    QLinearGradient caption(0, 0, 0, band);
    caption.setColorAt(0, active ? c.captionActiveTop : c.captionInactiveTop);
    caption.setColorAt(1, active ? c.captionActiveBottom : c.captionInactiveBottom);
    p.fillRect(QRect(0, 0, all.width(), band), caption);
    // A light line along the top gives the band its gloss.
    p.fillRect(QRect(0, border ? 1 : 0, all.width(), 1),
               (active ? c.captionActiveTop : c.captionInactiveTop).lighter(125));

    if (border > 0) {
        const QColor side = active ? c.borderActive : c.borderInactive;
        p.fillRect(QRect(0, band, border, all.height() - band), side);
        p.fillRect(QRect(all.width() - border, band, border, all.height() - band), side);
        p.fillRect(QRect(0, all.height() - border, all.width(), border), side);
        // Three pixels give each line its own column: outer at 0, inner at 1, the client's dark
        // line at 2. In a narrower border the inner line would fall on one of the others.
        if (border >= 3) {
            const int r = all.width() - 2;
            const int b = all.height() - 2;
            p.setPen(active ? c.borderActiveInner : c.borderInactiveInner);
            p.drawLine(1, band, 1, b);
            p.drawLine(r, band, r, b);
            p.drawLine(1, b, r, b);
        }
        p.setPen(active ? c.borderActiveOuter : c.borderInactiveOuter);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so without
        // the -1 the right and bottom lines would fall outside the window.
        p.drawRect(all.adjusted(0, 0, -1, -1));
    }
    // The client area sits inside a dark line.
    const QRect client = all.adjusted(border, band, -border, -border);
    p.setPen(active ? c.borderActiveOuter : c.borderInactiveOuter);
    // Grown by one pixel to the left and top only; the pen's extra pixel puts the other two lines
    // just outside the client area. With no border, only the line under the caption lands inside
    // the window.
    p.drawRect(client.adjusted(-1, -1, 0, 0));
}
