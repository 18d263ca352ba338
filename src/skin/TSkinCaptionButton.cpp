/*
 * Paints a caption button from the theme and its current state, while QAbstractButton supplies the
 * pressed state and the clicked signal. Hover changes and setActiveLook() only schedule a repaint;
 * paintEvent() alone picks colours and glyph. The maximised state is read from the window at each
 * paint, so no copy of it can go stale.
 */
#include "TSkinCaptionButton.h"

#include <QEvent>
#include <QPainter>

#include "TSkinTheme.h"

TSkinCaptionButton::TSkinCaptionButton(Kind kind, std::shared_ptr<const TSkinTheme> theme, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_theme(std::move(theme))
{
    // A click must not take the keyboard focus from the control the user is working in.
    setFocusPolicy(Qt::NoFocus);
    // Without this attribute Qt sends no HoverEnter and HoverLeave, on which event() relies for
    // its repaints.
    setAttribute(Qt::WA_Hover);
    setObjectName(kind == Minimise ? QStringLiteral("SkinButton_Minimise")
                  : kind == Maximise ? QStringLiteral("SkinButton_Maximise")
                                     : QStringLiteral("SkinButton_Close"));
    // What a screen reader says; the maximise button's name follows the window's state.
    if (kind == Minimise)
        setAccessibleName(QStringLiteral("最小化"));
    else if (kind == Close)
        setAccessibleName(QStringLiteral("关闭"));
    else
        setAccessibleName(QStringLiteral("最大化"));
}

QSize TSkinCaptionButton::sizeHint() const
{
    return {m_theme->metrics.captionButtonWidth, m_theme->metrics.captionButtonHeight};
}

void TSkinCaptionButton::setActiveLook(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

bool TSkinCaptionButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void TSkinCaptionButton::paintEvent(QPaintEvent *)
{
    const TSkinTheme::Colours &c = m_theme->colours;
    const bool active = m_active;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Half a pixel inwards puts the one pixel outline on pixel centres: a width of 20 runs from
    // 0.5 to 19.5. On whole coordinates, antialiasing would smear it over two pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = m_theme->metrics.radius;
    QColor fill = Qt::transparent;
    // Pressed comes before hovered, since the pointer is usually over a pressed button too. At
    // rest only the active window's close button is filled, in a darker shade of its hover colour.
    if (isDown())
        fill = m_kind == Close ? c.closeButtonDown : c.captionButtonDown;
    else if (underMouse())
        fill = m_kind == Close ? c.closeButtonHot.lighter(110) : c.captionButtonHot;
    else if (m_kind == Close && active)
        fill = c.closeButtonHot.darker(118);
    QColor edge = Qt::white;
    edge.setAlpha(active ? 120 : 90);
    p.setPen(edge);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);

    const bool maximised = window()->windowState() & Qt::WindowMaximized;
    const QIcon &glyph = m_kind == Minimise ? m_theme->images.minimise
                         : m_kind == Close  ? m_theme->images.close
                         : maximised        ? m_theme->images.restore
                                            : m_theme->images.maximise;
    const QSize side(10, 10);
    // Centred in whole pixels: a button of 21 by 17 puts the glyph at (5, 3), or at (5, 4) while
    // pressed.
    const QRect target(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2 + (isDown() ? 1 : 0)),
                       side);
    // Set after the outline and fill are drawn, so only the glyph fades.
    p.setOpacity(active || underMouse() ? 1.0 : 0.75);
    glyph.paint(&p, target);
}
