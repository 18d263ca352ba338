/*
 * Draws a flat button by hand and closes the surrounding dialog with the button's result when it
 * is clicked. A mouse click and a plain Enter both end in the clicked signal, which runs
 * handToDialog. The look is worked out afresh in paintEvent from the pressed, hot, focused and
 * enabled states, so the setters that affect it only store a value and ask for a repaint.
 */
#include "TRzBitBtn.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionFocusRect>

TRzBitBtn::TRzBitBtn(QWidget *parent)
    : QPushButton(parent)
{
    // Makes Qt send the HoverEnter and HoverLeave events that event() repaints on.
    setAttribute(Qt::WA_Hover);
    // Connected before a user of the button can connect, so the dialog's done() has already been
    // called when directly connected click handlers added later run.
    connect(this, &QAbstractButton::clicked, this, &TRzBitBtn::handToDialog);
}

void TRzBitBtn::setGlyph(const QString &path)
{
    m_glyphPath = path;
    // Cleared before loading, so that a path that gives no image leaves the button without a glyph
    // instead of with the previous one.
    m_glyph = QIcon();
    setIcon(QIcon());
    const QPixmap strip(path);
    if (strip.isNull())
        return;
    // The image holds square pictures side by side: normal first, then disabled. A "@2x" image
    // beside it holds the same at twice the pixels, for screens scaled 2x.
    const int side = strip.height();
    auto addPictures = [this](const QPixmap &pictures, int pictureSide) {
        m_glyph.addPixmap(pictures.copy(0, 0, pictureSide, pictureSide), QIcon::Normal);
        // A 32x16 strip yields both pictures. A 16x16 one yields only the normal picture, and
        // QIcon derives the disabled look from it.
        if (pictures.width() >= 2 * pictureSide)
            m_glyph.addPixmap(pictures.copy(pictureSide, 0, pictureSide, pictureSide), QIcon::Disabled);
    };
    addPictures(strip, side);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QPixmap sharp(dot < 0 ? QString(path + u"@2x") : QString(path.left(dot) + u"@2x" + path.mid(dot)));
    // For a strip 16 pixels high only a sharp image exactly 32 high is taken; otherwise the plain
    // pictures serve at every scale.
    if (!sharp.isNull() && sharp.height() == 2 * side)
        addPictures(sharp, 2 * side);
    // Also the button's icon, so that a skin drawing it as a bit-button finds the glyph.
    setIcon(m_glyph);
    setIconSize(QSize(side, side));
    update();
}

void TRzBitBtn::setHotTrack(bool on)
{
    m_hotTrack = on;
    update();
}

void TRzBitBtn::setFrameColor(const QColor &color)
{
    m_frameColor = color;
    update();
}

void TRzBitBtn::setFaceColor(const QColor &color)
{
    m_faceColor = color;
    update();
}

// The keypad modifier is not among those tested, so Enter on the numeric keypad counts as plain.
bool TRzBitBtn::isButtonKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    return enter && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

// A result of 0 leaves the dialog open, and a window that is no QDialog is left alone.
void TRzBitBtn::handToDialog()
{
    if (m_modalResult == 0)
        return;
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->done(m_modalResult);
}

void TRzBitBtn::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isButtonKey(event->key(), event->modifiers()))
            click();
        else
            event->ignore();
        return;
    case Qt::Key_Escape:
        event->ignore();
        return;
    // Arrows walk the tab order, whatever the buttons' positions on screen. The event stays
    // accepted, so the parent does not see it.
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusPreviousChild();
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextChild();
        return;
    default:
        QPushButton::keyPressEvent(event);
    }
}

bool TRzBitBtn::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        update();
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

void TRzBitBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QRect r = rect();
    // Pressed wins over hot. darker(112) divides the brightness by 1.12, so 244 becomes about 218.
    QColor face = m_faceColor;
    if (isDown())
        face = face.darker(112);
    else if (isHot())
        face = QColor(255, 255, 255);

    painter.fillRect(r.adjusted(1, 1, -1, -1), face);
    painter.setPen(isEnabled() ? m_frameColor : QColor(160, 160, 160));
    // A one-pixel pen covers one pixel more than the rectangle's width and height, hence the
    // reduction by 1 here and by 2 for the inner frame.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    if (isHot() || hasFocus()) {
        // inner line: hot tracking and the default/focused button show a second frame
        QColor inner = m_frameColor;
        inner.setAlpha(isHot() ? 110 : 70);
        painter.setPen(inner);
        painter.drawRect(r.adjusted(1, 1, -2, -2));
    }

    const int glyphSide = 16;
    const QString caption = text();
    const QFontMetrics fm(font());
    const int gap = m_glyph.isNull() ? 0 : 4;
    // Glyph, gap and caption are centred as one block: with a 40-pixel caption the block is 16 + 4
    // + 40 = 60, so in a button 100 wide the glyph starts at 20 and the text at 40.
    const int contentWidth = (m_glyph.isNull() ? 0 : glyphSide) + gap + fm.horizontalAdvance(caption);
    const int shift = isDown() ? 1 : 0;
    int x = r.left() + (r.width() - contentWidth) / 2 + shift;
    const int cy = r.top() + r.height() / 2 + shift;

    if (!m_glyph.isNull()) {
        // The size is in logical pixels; passing the device pixel ratio lets QIcon pick the
        // sharper picture on a 2x screen.
        const QPixmap pix = m_glyph.pixmap(QSize(glyphSide, glyphSide), devicePixelRatioF(),
                                           isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.drawPixmap(QRect(x, cy - glyphSide / 2, glyphSide, glyphSide), pix);
        x += glyphSide + gap;
    }
    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(150, 150, 150));
    painter.drawText(QRect(x, r.top() + shift, r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     caption);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = r.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
