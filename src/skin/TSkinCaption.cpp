/*
 * Draws a window's title band and turns mouse input on it into signals, without moving or closing
 * anything itself. The buttons are placed by hand from the theme's metrics, and the text gets the
 * width they leave. That text normally comes as a white image drawn ahead through prepareText()
 * and is tinted here; while the image is not ready, or when it is too wide, the text is drawn
 * directly and elided. prepareText() and paintEvent() must agree on text, font and pixel ratio,
 * since the image is found by these three. A left press only arms a drag, which a later move
 * reports.
 */
#include "TSkinCaption.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "TSkinBorder.h"
#include "TSkinCaptionButton.h"
#include "TSkinCaptionText.h"
#include "TSkinTheme.h"

namespace {
// The space left of the icon, between icon and text, and between text and buttons. It also widens
// the icon's click area.
constexpr int Padding = 5;
}

// The buttons are given m_theme, not the parameter, which has been moved from by then. This relies
// on m_theme being declared before the buttons in the class.
TSkinCaption::TSkinCaption(std::shared_ptr<const TSkinTheme> theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(std::move(theme))
    , m_minimise(new TSkinCaptionButton(TSkinCaptionButton::Minimise, m_theme, this))
    , m_maximise(new TSkinCaptionButton(TSkinCaptionButton::Maximise, m_theme, this))
    , m_close(new TSkinCaptionButton(TSkinCaptionButton::Close, m_theme, this))
{
    setObjectName(QStringLiteral("SkinCaption"));
    // Qt then does not clear the background before a paint, so paintEvent() has to cover the whole
    // band, which it does through paintFrame().
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_minimise, &QAbstractButton::clicked, this, &TSkinCaption::minimiseRequested);
    connect(m_maximise, &QAbstractButton::clicked, this, &TSkinCaption::maximiseRestoreRequested);
    connect(m_close, &QAbstractButton::clicked, this, &TSkinCaption::closeRequested);
    m_minimise->setAccessibleName(QStringLiteral("最小化"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    // As the desktop's own caption buttons say on hover.
    m_minimise->setToolTip(QStringLiteral("最小化"));
    m_close->setToolTip(QStringLiteral("关闭"));
    refreshNames();
}

void TSkinCaption::setParts(bool icon, bool minimise, bool maximise, bool close)
{
    m_icon = icon;
    m_minimise->setVisible(minimise);
    m_maximise->setVisible(maximise);
    m_close->setVisible(close);
    // Visibility has to be settled first: placeButtons() skips hidden buttons and closes up the
    // row.
    placeButtons();
    refreshNames();
    update();
}

// Reads the title and the maximised state afresh, so it has to run again after either changes;
// setParts() and prepareText() both do that.
void TSkinCaption::refreshNames()
{
    // What a screen reader says for the title band and for the one button whose meaning changes.
    setAccessibleName(captionText());
    const bool maximised = window()->windowState() & Qt::WindowMaximized;
    const QString maximise = maximised ? QStringLiteral("还原") : QStringLiteral("最大化");
    m_maximise->setAccessibleName(maximise);
    m_maximise->setToolTip(maximise);
}

// A band 30 high with an icon of 16 gives a square at x 5, y 7. Without an icon the rectangle is
// null.
QRect TSkinCaption::iconRect() const
{
    if (!m_icon)
        return {};
    const int side = m_theme->metrics.captionIcon;
    return {Padding, (height() - side) / 2, side, side};
}

// Serves both the worker's image and the directly drawn text, so the two look alike. Size and
// other attributes come from base.
QFont TSkinCaption::captionFont(const QFont &base)
{
    QFont f = base;
    f.setBold(true);
    // Families that hold Latin letters as well as Chinese: a Latin-only default (as the C and
    // English locales give) would draw "Web版(Tavix)" in two faces side by side. SimSun first, as the
    // program's other Chinese text; the window's own families stay as the last resort.
    QStringList families{QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"),
                         QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                         QStringLiteral("Source Han Sans SC")};
    // A family already listed is not added twice: a base of SimSun and Arial appends only Arial.
    for (const QString &family : base.families())
        if (!families.contains(family))
            families << family;
    f.setFamilies(families);
    return f;
}

void TSkinCaption::prepareText()
{
    refreshNames();
    TSkinCaptionText::prepare(captionText(), captionFont(font()), devicePixelRatioF());
}

// "Report[*]" gives "Report". A title that is empty, or holds nothing but the marker, gives the
// application's display name.
QString TSkinCaption::captionText() const
{
    QString title = window()->windowTitle();
    title.remove(QLatin1String("[*]"));
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// Works from the right edge leftwards. With a width of 300, buttons 20 wide and a gap of 2, close
// starts at 278, maximise at 254 and minimise at 232; with maximise hidden, minimise moves to 254.
void TSkinCaption::placeButtons()
{
    const TSkinTheme::Metrics &m = m_theme->metrics;
    int right = width() - m.captionButtonGap;
    const int top = (height() - m.captionButtonHeight) / 2;
    for (TSkinCaptionButton *b : {m_close, m_maximise, m_minimise}) {
        // Not !isVisible(): in a window that is not shown yet a button is neither visible nor
        // hidden, and it still needs its place.
        if (b->isHidden())
            continue;
        b->setGeometry(right - m.captionButtonWidth, top, m.captionButtonWidth, m.captionButtonHeight);
        right -= m.captionButtonWidth + m.captionButtonGap;
        // A little more room between close and the others, so close is not hit by accident.
        if (b == m_close)
            right -= m.captionButtonGap;
    }
}

// Gives the full width when no button is shown, so the text may then use the whole band.
int TSkinCaption::buttonsLeft() const
{
    int left = width();
    for (const TSkinCaptionButton *b : {m_close, m_maximise, m_minimise})
        if (!b->isHidden())
            left = qMin(left, b->geometry().left());
    return left;
}

void TSkinCaption::resizeEvent(QResizeEvent *)
{
    placeButtons();
}

void TSkinCaption::setActiveLook(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // The buttons paint themselves from their own copy of the flag; hidden ones get it too, so
    // they are right when they appear.
    for (TSkinCaptionButton *b : {m_minimise, m_maximise, m_close})
        b->setActiveLook(active);
    update();
}

void TSkinCaption::paintEvent(QPaintEvent *)
{
    const TSkinTheme::Colours &c = m_theme->colours;
    const QWidget *w = window();
    const bool active = m_active;

    QPainter p(this);
    p.save();
    // paintFrame() works in window coordinates: for a band at (4, 4) the painter is moved by (-4,
    // -4). The icon and text below use the band's own coordinates again.
    p.translate(-mapTo(w, QPoint()));
    TSkinBorder::paintFrame(p, *m_theme, w, m_border, height(), active);
    p.restore();

    int textLeft = Padding;
    if (m_icon) {
        const QRect icon = iconRect();
        w->windowIcon().paint(&p, icon, Qt::AlignCenter, active ? QIcon::Normal : QIcon::Disabled);
        // QRect::right() is the last column inside, hence the + 1: an icon of 16 at x 5 ends at 20
        // and the text starts at 26.
        textLeft = icon.right() + 1 + Padding;
    }
    const QFont f = captionFont(font());
    const QString caption = captionText();
    const QRect textRect(textLeft, 0, buttonsLeft() - Padding - textLeft, height());
    const QImage drawn = TSkinCaptionText::image(caption, f, devicePixelRatioF());
    // An image cannot be elided, so it is used only if it fits whole. Widths are compared in
    // device independent units: 300 pixels at a ratio of 1.5 count as 200.
    if (!drawn.isNull() && drawn.deviceIndependentSize().width() <= textRect.width()) {
        // Tint the drawn text: a shadow under the active caption's text, then the text.
        auto tinted = [&drawn](const QColor &colour) {
            // Painting on this copy detaches it from the shared data, so the kept image stays
            // white for later paints.
            QImage image = drawn;
            QPainter tint(&image);
            // SourceIn replaces the colour but keeps the image's alpha, and with it the smooth
            // edges of the glyphs.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRectF(QPointF(), image.deviceIndependentSize()), colour);
            return image;
        };
        const QPoint at(textRect.left(), qRound((height() - drawn.deviceIndependentSize().height()) / 2));
        if (active)
            p.drawImage(at + QPoint(1, 1), tinted(QColor(0, 0, 0, 110)));
        p.drawImage(at, tinted(active ? c.captionText : c.captionTextInactive));
        return;
    }
    p.setFont(f);
    const QString text = QFontMetrics(f).elidedText(caption, Qt::ElideRight, textRect.width());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (active) {
        // The same shadow offset and colour as for the image above; change the two together.
        p.setPen(QColor(0, 0, 0, 110));
        p.drawText(textRect.translated(1, 1), flags, text);
    }
    p.setPen(active ? c.captionText : c.captionTextInactive);
    p.drawText(textRect, flags, text);
}

void TSkinCaption::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // m_icon is tested first, because a null iconRect() widened by Padding would still contain the
    // points from 0 to 4 in the top left corner.
    if (m_icon && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        && iconRect().adjusted(-Padding, -Padding, Padding, Padding).contains(pos)) {
        Q_EMIT windowMenuRequested(mapToGlobal(QPoint(0, height())));
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (m_icon)
            Q_EMIT windowMenuRequested(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // Only a left press outside the icon area gets here, so only that sets the position
        // dragOrigin() reports.
        m_pressed = true;
        m_pressPos = pos;
    }
}

void TSkinCaption::mouseMoveEvent(QMouseEvent *event)
{
    // The move starts when a drag begins, so that a double click still reaches us.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // The two axes are added: with a start distance of 10, a move of 6 across and 4 down is
    // enough.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the signal, so one press asks for at most one move, even if no release
    // follows.
    m_pressed = false;
    Q_EMIT moveRequested();
}

void TSkinCaption::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
}

void TSkinCaption::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives here, not in mousePressEvent(); disarming keeps a
    // slight movement after it from starting a drag.
    m_pressed = false;
    if (event->button() != Qt::LeftButton)
        return;
    if (m_icon && iconRect().adjusted(-Padding, -Padding, Padding, Padding).contains(event->position().toPoint()))
        return;
    Q_EMIT maximiseRestoreRequested();
}
