#include "TSkinStyle.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOption>
#include <QTabBar>
#include <memory>

#include "TSkinTheme.h"
#include "TSkinWindowMenu.h"

namespace {

// Qt's own classes by the kind they are drawn as.
SkinControlKinds::SkinControl kindOfQtClass(const char *className)
{
    // The lookup is by exact class name and does not climb to base classes: QLabel derives from
    // QFrame but is not listed, so it gets 0 and stays with the base style. QTabBar and QTabWidget
    // share one kind, so the tabs and the page frame beneath them are skinned together or not at
    // all.
    static const QHash<QByteArray, SkinControlKinds::SkinControl> table = {
        {"QMenuBar", SkinControlKinds::xcMainMenu},     {"QMenu", SkinControlKinds::xcPopupMenu},
        {"QToolBar", SkinControlKinds::xcToolbar},      {"QDockWidget", SkinControlKinds::xcControlbar},
        {"QComboBox", SkinControlKinds::xcCombo},       {"QCheckBox", SkinControlKinds::xcCheckBox},
        {"QRadioButton", SkinControlKinds::xcRadioButton}, {"QProgressBar", SkinControlKinds::xcProgress},
        {"QScrollBar", SkinControlKinds::xcScrollbar},  {"QLineEdit", SkinControlKinds::xcEdit},
        {"QPushButton", SkinControlKinds::xcButton},    {"QCommandLinkButton", SkinControlKinds::xcButton},
        {"QToolButton", SkinControlKinds::xcSpeedButton}, {"QFrame", SkinControlKinds::xcPanel},
        {"QGroupBox", SkinControlKinds::xcGroupBox},    {"QStatusBar", SkinControlKinds::xcStatusBar},
        {"QTabBar", SkinControlKinds::xcTab},           {"QTabWidget", SkinControlKinds::xcTab},
    };
    // fromRawData wraps the name without copying it, which is enough because the key is needed
    // only during the lookup. A name that is not listed yields 0, which skins() reads as "not
    // skinned".
    return table.value(QByteArray::fromRawData(className, int(qstrlen(className))), SkinControlKinds::SkinControl(0));
}

// The colour is taken by value, so the theme's own entry keeps its alpha.
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// A one-pixel outline along the inside of `rect`, the painter left as it was.
void drawOutline(QPainter *p, const QRect &rect, const QPen &pen)
{
    p->save();
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(rect.adjusted(0, 0, -1, -1));
    p->restore();
}

} // namespace

// QProxyStyle takes ownership of `base`. The theme is shared, so it lives at least as long as this
// style.
TSkinStyle::TSkinStyle(std::shared_ptr<const TSkinTheme> theme, SkinControlKinds::SkinControls controls, QStyle *base)
    : QProxyStyle(base)
    , m_theme(std::move(theme))
    , m_controls(controls)
{
    setObjectName(QStringLiteral("TSkinStyle"));
}

// Walks from the widget's own class towards QObject until a class settles the kind. A program's
// class derived from QPushButton is passed over, then QPushButton itself gives xcButton. The
// answer depends on the class alone, so one cache entry serves all widgets of that class.
SkinControlKinds::SkinControl TSkinStyle::kindOf(const QWidget *widget) const
{
    // Style calls may come without a widget; these count as no kind and so go to the base style.
    if (!widget)
        return SkinControlKinds::SkinControl(0);
    const QMetaObject *meta = widget->metaObject();
    const auto cached = m_kinds.constFind(meta);
    if (cached != m_kinds.constEnd())
        return *cached;
    // Zero is a valid result and is cached like the others, so classes that are not skinned do not
    // repeat the walk.
    SkinControlKinds::SkinControl kind = SkinControlKinds::SkinControl(0);
    for (const QMetaObject *m = meta; m; m = m->superClass()) {
        // Tested before the name, because this menu is a QMenu: if the walk went on to its base
        // class it would be taken for an ordinary popup menu and follow that kind's switch.
        if (m == &TSkinWindowMenu::staticMetaObject) {
            kind = SkinControlKinds::xcSystemMenu;
            break;
        }
        // The first class whose name starts with Q ends the walk, even if the table does not list
        // it. Climbing further would turn a QLabel into a QFrame and draw it as a panel.
        if (m->className()[0] == 'Q') {
            kind = kindOfQtClass(m->className());
            break;
        }
    }
    m_kinds.insert(meta, kind);
    return kind;
}

// True when the widget has a kind and that kind is switched on in m_controls. The test for a zero
// kind covers null widgets and unlisted classes.
bool TSkinStyle::skins(const QWidget *widget) const
{
    const SkinControlKinds::SkinControl kind = kindOf(widget);
    return kind && (m_controls & kind);
}

// WA_Hover makes Qt repaint the widget when the pointer enters or leaves it. Without it the hot
// look of buttons and tabs could fail to appear or stay behind after the pointer has gone.
void TSkinStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (skins(widget) && (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QTabBar *>(widget)))
        widget->setAttribute(Qt::WA_Hover);
}

// Common background for push buttons, raised tool buttons and drawSkinnedButton(). The painter is
// saved and restored, so callers find their pen, brush and hints as they left them.
void TSkinStyle::drawButtonPanel(QPainter *p, const QRect &rect, Look look, bool enabled, bool emphasised) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    const qreal radius = m_theme->metrics.radius;
    // A one-pixel antialiased line is sharp only when it runs through pixel centres. A rectangle
    // 80 wide becomes 0.5 to 79.5, and the stroke then fills columns 0 and 79 exactly instead of
    // blurring over two columns or spilling outside.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // Disabled is tested first and so overrides both other looks: callers may pass Down or Hot for
    // a disabled button and still get the flat face.
    if (!enabled) {
        g.setColorAt(0, c.face);
        g.setColorAt(1, c.face);
    } else if (look == Look::Down) {
        g.setColorAt(0, c.buttonDownTop);
        g.setColorAt(1, c.buttonDownBottom);
    } else if (look == Look::Hot) {
        g.setColorAt(0, c.buttonHotTop);
        g.setColorAt(1, c.buttonHotBottom);
    } else {
        g.setColorAt(0, c.buttonTop);
        g.setColorAt(1, c.buttonBottom);
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(enabled ? c.frame : c.panelBorder);
    p->setBrush(g);
    p->drawRoundedRect(r, radius, radius);
    // Second ring just inside the border, for focus, the default button or the pointer. Hot takes
    // precedence over emphasis in the choice of colour. The radius shrinks by the same pixel as
    // the rectangle, which keeps the two curves parallel.
    if (enabled && (emphasised || look == Look::Hot)) {
        p->setPen(look == Look::Hot ? withAlpha(c.progressTop, 150) : withAlpha(c.frame, 90));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    p->restore();
}

// Fills a bar from top to bottom with the theme's gradient. The optional line takes the last row
// inside the rectangle, since QRect::bottom() is inclusive: for top 0 and height 24 it is row 23.
void TSkinStyle::drawBar(QPainter *p, const QRect &rect, bool lineBelow) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, c.barTop);
    g.setColorAt(1, c.barBottom);
    p->fillRect(rect, g);
    if (lineBelow)
        p->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), c.panelBorder.lighter(120));
}

void TSkinStyle::drawSkinnedButton(const QAbstractButton *button, QPainter *p, bool withGlyph) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    const bool enabled = button->isEnabled();
    const bool down = button->isDown() || button->isChecked();
    const bool hot = enabled && button->underMouse();
    const auto *push = qobject_cast<const QPushButton *>(button);
    const bool emphasised = button->hasFocus() || (push && push->isDefault());
    const QRect r = button->rect();
    drawButtonPanel(p, r, down ? Look::Down : hot ? Look::Hot : Look::Normal, enabled, emphasised);

    const QIcon icon = withGlyph ? button->icon() : QIcon();
    const QSize glyph = icon.isNull() ? QSize() : button->iconSize();
    const int gap = icon.isNull() ? 0 : 4;
    const QFontMetrics fm(button->font());
    const QString text = button->text();
    const int contentWidth = glyph.width() + gap + fm.horizontalAdvance(text);
    const int shift = down ? 1 : 0;
    int x = r.left() + (r.width() - contentWidth) / 2 + shift;
    const int cy = r.top() + r.height() / 2 + shift;
    if (!icon.isNull()) {
        icon.paint(p, QRect(QPoint(x, cy - glyph.height() / 2), glyph), Qt::AlignCenter,
                   enabled ? QIcon::Normal : QIcon::Disabled);
        x += glyph.width() + gap;
    }
    p->setFont(button->font());
    p->setPen(enabled ? c.text : c.textDisabled);
    p->drawText(QRect(x, r.top() + shift, r.right() - x, r.height()),
                Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text);

    if (button->hasFocus())
        drawOutline(p, r.adjusted(3, 3, -3, -3), QPen(c.text, 1, Qt::DotLine));
}

// The helpers run in turn until one returns true. Their element sets do not overlap, so the order
// decides nothing; an element added to two of them would go to the earlier one.
void TSkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *p,
                               const QWidget *widget) const
{
    if (skins(widget)
        && (drawButtonPrimitive(element, option, p, widget) || drawMenuPrimitive(element, option, p)
            || drawTabPrimitive(element, option, p)))
        return;
    QProxyStyle::drawPrimitive(element, option, p, widget);
}

bool TSkinStyle::drawButtonPrimitive(PrimitiveElement element, const QStyleOption *option,
                                     QPainter *p, const QWidget *widget) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case PE_PanelButtonCommand: {
        const auto *b = qstyleoption_cast<const QStyleOptionButton *>(option);
        const bool down = option->state & (State_Sunken | State_On);
        const bool hot = option->state & State_MouseOver;
        const bool emphasised = (option->state & State_HasFocus) || (b && (b->features & QStyleOptionButton::DefaultButton));
        drawButtonPanel(p, option->rect, down ? Look::Down : hot ? Look::Hot : Look::Normal, enabled, emphasised);
        return true;
    }
    case PE_FrameDefaultButton:
        return true;
    case PE_FrameFocusRect:
        if (qobject_cast<const QAbstractButton *>(widget)) {
            drawOutline(p, option->rect, QPen(c.text, 1, Qt::DotLine));
            return true;
        }
        return false;
    case PE_PanelButtonTool: {
        const bool down = option->state & (State_Sunken | State_On);
        const bool hot = enabled && (option->state & State_MouseOver);
        if (!(option->state & State_AutoRaise)) {
            drawButtonPanel(p, option->rect, down ? Look::Down : hot ? Look::Hot : Look::Normal, enabled, false);
        } else if (down || hot) {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(c.frame);
            p->setBrush(down ? c.buttonDownTop : c.menuHighlight);
            p->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
            p->restore();
        }
        return true;
    }
    default:
        return false;
    }
}

bool TSkinStyle::drawMenuPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *p) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    switch (element) {
    case PE_PanelMenu:
        p->fillRect(option->rect, c.menuBackground);
        p->fillRect(QRect(option->rect.left(), option->rect.top(), m_theme->metrics.menuGutter + 3,
                          option->rect.height()),
                    c.menuGutter);
        return true;
    case PE_FrameMenu:
        drawOutline(p, option->rect, c.frame);
        return true;
    case PE_PanelMenuBar:
    case PE_PanelToolBar:
        drawBar(p, option->rect, true);
        return true;
    default:
        return false;
    }
}

bool TSkinStyle::drawTabPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *p) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    switch (element) {
    case PE_FrameTabWidget:
        p->fillRect(option->rect, c.face);
        drawOutline(p, option->rect, c.frame);
        return true;
    default:
        return false;
    }
}

// Draws one item in layers: background, gutter, highlight, check mark or icon, text, submenu
// arrow. The horizontal offsets are those sizeFromContents() reserves room for.
void TSkinStyle::drawMenuItem(const QStyleOptionMenuItem *mi, QPainter *p) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    const int gutter = m_theme->metrics.menuGutter;
    const QRect r = mi->rect;
    const bool enabled = mi->state & State_Enabled;
    // A disabled item is not highlighted, even when the menu's selection rests on it.
    const bool selected = enabled && (mi->state & State_Selected);

    p->save();
    p->fillRect(r, c.menuBackground);
    const QRect gutterRect(r.left(), r.top(), gutter, r.height());
    p->fillRect(gutterRect, c.menuGutter);
    // The line starts 6 pixels after the gutter and stops 4 before the right edge: for an item 200
    // wide and a gutter of 24 it is 166 long, from 30 to 195. This branch leaves early and
    // therefore restores the painter itself.
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
        p->fillRect(QRect(r.left() + gutter + 6, r.top() + r.height() / 2, r.width() - gutter - 10, 1),
                    c.menuSeparator);
        p->restore();
        return;
    }
    p->setRenderHint(QPainter::Antialiasing);
    if (selected) {
        p->setPen(c.frame);
        p->setBrush(c.menuHighlight);
        p->drawRoundedRect(QRectF(r).adjusted(2.5, 1.5, -2.5, -1.5), 2, 2);
    }

    // The side is odd so that the square has a middle pixel, which is placed on the gutter's
    // centre: 8 pixels before it and 8 after.
    const QRect mark(gutterRect.center() - QPoint(8, 8), QSize(17, 17));
    // A checked item shows its mark in place of its icon, since both use the same square.
    // Unchecked, it shows the icon if it has one.
    if (mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked) {
        p->setPen(c.frame);
        p->setBrush(c.menuHighlight);
        p->drawRoundedRect(QRectF(mark).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        p->setPen(QPen(enabled ? c.text : c.textDisabled, 1.6));
        p->setBrush(enabled ? c.text : c.textDisabled);
        // Items of an exclusive group get a dot, like a radio button; the others get a tick.
        if (mi->checkType == QStyleOptionMenuItem::Exclusive) {
            p->drawEllipse(QRectF(mark).center(), 2.5, 2.5);
        } else {
            const QPointF o = mark.topLeft();
            p->setBrush(Qt::NoBrush);
            p->drawPolyline(QPolygonF({o + QPointF(4.5, 8.5), o + QPointF(7.5, 11.5), o + QPointF(12.5, 5)}));
        }
    } else if (!mi->icon.isNull()) {
        // Trims the 17-pixel square to 16 by 16 for the icon.
        mi->icon.paint(p, mark.adjusted(0, 0, -1, -1), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }

    QString text = mi->text;
    QString shortcut;
    // Label and shortcut arrive in one string with a tab between them. "Close\tAlt+F4" gives
    // "Close" on the left and "Alt+F4" on the right; without a tab the shortcut stays empty and is
    // not drawn.
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0) {
        shortcut = text.mid(tab + 1);
        text.truncate(tab);
    }
    // The default item is bold. sizeFromContents() measures it with the same bold font, or its
    // text could outgrow the item.
    QFont font = mi->font;
    if (mi->menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    p->setFont(font);
    p->setPen(enabled ? c.text : c.textDisabled);
    int flags = Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
    // Asked through proxy(), so that a style wrapped around this one can still decide whether
    // mnemonics are underlined.
    if (!proxy()->styleHint(SH_UnderlineShortcut, mi, nullptr))
        flags |= Qt::TextHideMnemonic;
    // The 20 pixels kept free on the right hold the submenu arrow, whose tip is 8 pixels from the
    // edge and whose base is 4 further in.
    const QRect textRect(r.left() + gutter + 8, r.top(), r.width() - gutter - 8 - 20, r.height());
    p->drawText(textRect, flags | Qt::AlignLeft, text);
    if (!shortcut.isEmpty())
        p->drawText(textRect, flags | Qt::AlignRight, shortcut);

    if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
        const QPointF tip(r.right() - 8, r.top() + r.height() / 2.0);
        p->setPen(Qt::NoPen);
        p->setBrush(enabled ? c.text : c.textDisabled);
        p->drawPolygon(QPolygonF({tip + QPointF(-4, -4), tip, tip + QPointF(-4, 4)}));
    }
    p->restore();
}

void TSkinStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *p,
                             const QWidget *widget) const
{
    if (element == CE_PushButton && skins(widget)) {
        QProxyStyle::drawControl(element, option, p, widget);
        // The button the keyboard is on, marked as the program's own buttons are: the standard style
        // only tints its frame, as it tints the default button's beside it.
        if (option->state & State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(*option);
            focus.rect = option->rect.adjusted(3, 3, -3, -3);
            drawPrimitive(PE_FrameFocusRect, &focus, p, widget);
        }
        return;
    }
    if (skins(widget)
        && (drawMenuControl(element, option, p, widget) || drawLabelControl(element, option, p, widget)
            || drawTabControl(element, option, p) || drawProgressControl(element, option, p, widget)
            || drawPanelControl(element, option, p, widget)))
        return;
    QProxyStyle::drawControl(element, option, p, widget);
}

bool TSkinStyle::drawMenuControl(ControlElement element, const QStyleOption *option,
                                 QPainter *p, const QWidget *widget) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case CE_MenuBarItem:
        if (const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            drawBar(p, option->rect, false);
            p->save();
            if (enabled && (option->state & State_Selected) && (option->state & (State_Sunken | State_MouseOver))) {
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(c.frame);
                p->setBrush(c.menuHighlight);
                p->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 1.5, -0.5, -1.5), 2, 2);
            }
            p->setPen(enabled ? c.text : c.textDisabled);
            int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
            if (!proxy()->styleHint(SH_UnderlineShortcut, mi, widget))
                flags |= Qt::TextHideMnemonic;
            p->drawText(option->rect, flags, mi->text);
            p->restore();
            return true;
        }
        return false;
    case CE_MenuItem:
        if (const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            drawMenuItem(mi, p);
            return true;
        }
        return false;
    case CE_MenuEmptyArea:
        p->fillRect(option->rect, c.menuBackground);
        return true;
    case CE_MenuBarEmptyArea:
    case CE_ToolBar:
        drawBar(p, option->rect, true);
        return true;
    default:
        return false;
    }
}

bool TSkinStyle::drawLabelControl(ControlElement element, const QStyleOption *option,
                                  QPainter *p, const QWidget *widget) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case CE_PushButtonLabel:
    case CE_ToolButtonLabel:
    case CE_TabBarTabLabel: {
        // The standard style's drawing, in the skin's text colour.
        std::unique_ptr<QStyleOption> copy;
        // The copy has to be of the option's full type. A plain QStyleOption would lose the text
        // and icon, and the base style's own cast would fail. The palette cannot be changed in
        // place because the option is const.
        if (const auto *b = qstyleoption_cast<const QStyleOptionButton *>(option))
            copy = std::make_unique<QStyleOptionButton>(*b);
        else if (const auto *t = qstyleoption_cast<const QStyleOptionToolButton *>(option))
            copy = std::make_unique<QStyleOptionToolButton>(*t);
        else if (const auto *t = qstyleoption_cast<const QStyleOptionTab *>(option))
            copy = std::make_unique<QStyleOptionTab>(*t);
        if (!copy)
            return false;
        // Setting a role without a group changes it for all groups, so the base style finds this
        // colour whether it reads the active or the disabled one.
        const QColor ink = enabled ? c.text : c.textDisabled;
        copy->palette.setColor(QPalette::ButtonText, ink);
        copy->palette.setColor(QPalette::WindowText, ink);
        // Goes directly to QProxyStyle. This class's own drawControl() would bring the same
        // element back here without end.
        QProxyStyle::drawControl(element, copy.get(), p, widget);
        return true;
    }
    default:
        return false;
    }
}

bool TSkinStyle::drawTabControl(ControlElement element, const QStyleOption *option, QPainter *p) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case CE_TabBarTabShape: {
        const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
        // Only tabs above the page have a skinned shape; the geometry below assumes it. Tabs on
        // the other sides are left to the base style.
        if (!tab || (tab->shape != QTabBar::RoundedNorth && tab->shape != QTabBar::TriangularNorth))
            return false;
        const bool selected = option->state & State_Selected;
        const bool hot = enabled && (option->state & State_MouseOver);
        // For a tab 24 high, a selected one runs from 0.5 to 25 and the others from 2.5 to 24, so
        // the selected tab stands taller and reaches down towards the page. The 1.5 on the right
        // leaves one free column between neighbours.
        QRectF r = QRectF(option->rect).adjusted(0.5, selected ? 0.5 : 2.5, -1.5, selected ? 1 : 0);
        const qreal radius = m_theme->metrics.radius;
        QPainterPath path;
        // The path runs up the left side, across and down the right, and is left open at the
        // bottom. Filling closes it implicitly but the pen does not, so no line separates the tab
        // from its page.
        path.moveTo(r.bottomLeft());
        path.lineTo(r.left(), r.top() + radius);
        path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
        path.lineTo(r.right() - radius, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
        path.lineTo(r.bottomRight());
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        // A selected tab has the same colour at both ends and is therefore flat, matching the
        // page; the others shade downwards.
        g.setColorAt(0, selected ? c.face : hot ? c.buttonHotTop : c.buttonTop);
        g.setColorAt(1, selected ? c.face : hot ? c.buttonHotBottom : c.tabInactive);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(selected ? c.frame : c.panelBorder);
        p->setBrush(g);
        p->drawPath(path);
        if (selected)
            p->fillRect(QRectF(r.left() + 1.5, r.top() + 0.5, r.width() - 3, 2), c.frame);
        p->restore();
        return true;
    }
    default:
        return false;
    }
}

bool TSkinStyle::drawProgressControl(ControlElement element, const QStyleOption *option,
                                     QPainter *p, const QWidget *widget) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    switch (element) {
    case CE_ProgressBarGroove:
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(c.panelBorder);
        p->setBrush(Qt::white);
        p->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        p->restore();
        return true;
    case CE_ProgressBarContents: {
        const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
        // An empty range is what QProgressBar uses for its busy indicator. It goes to the base
        // style, which also keeps the division below from dividing by zero.
        if (!bar || bar->minimum >= bar->maximum)
            return false;
        // The clamp matters for a bar that has been reset: its value is then one below the
        // minimum, so a range of 0 to 100 gives -0.01, which becomes 0.
        const qreal fraction = qBound(0.0, qreal(bar->progress - bar->minimum) / (bar->maximum - bar->minimum), 1.0);
        const QRect inner = option->rect.adjusted(2, 2, -2, -2);
        const bool horizontal = option->state & State_Horizontal;
        QRect chunk = inner;
        if (horizontal) {
            chunk.setWidth(qRound(inner.width() * fraction));
            if (bar->invertedAppearance)
                chunk.moveRight(inner.right());
        } else {
            // bottom() is inclusive, hence the 1. With inner rows 2 to 101 and a quarter done, the
            // top is 101 - 25 + 1 = 77, and rows 77 to 101 are the 25 wanted. At zero the top
            // falls below the bottom and nothing is filled.
            chunk.setTop(inner.bottom() - qRound(inner.height() * fraction) + 1);
        }
        // The gradient runs across the bar's thickness and is laid over the inner area, so its
        // shading stays put while the chunk grows.
        QLinearGradient g(inner.topLeft(), horizontal ? inner.bottomLeft() : inner.topRight());
        g.setColorAt(0, c.progressTop);
        g.setColorAt(1, c.progressBottom);
        p->fillRect(chunk, g);
        return true;
    }
    case CE_ProgressBarLabel:
        if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option)) {
            // Recoloured on a copy and passed to QProxyStyle, as for the button labels.
            // HighlightedText is set separately because the label may lie over the filled part.
            QStyleOptionProgressBar copy(*bar);
            copy.palette.setColor(QPalette::Text, c.text);
            copy.palette.setColor(QPalette::WindowText, c.text);
            copy.palette.setColor(QPalette::HighlightedText, Qt::white);
            QProxyStyle::drawControl(element, &copy, p, widget);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TSkinStyle::drawPanelControl(ControlElement element, const QStyleOption *option,
                                  QPainter *p, const QWidget *widget) const
{
    const TSkinTheme::Colours &c = m_theme->colours;
    switch (element) {
    case CE_ShapedFrame:
        if (const auto *f = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
            if (f->frameShape != QFrame::Box && f->frameShape != QFrame::Panel && f->frameShape != QFrame::StyledPanel
                && f->frameShape != QFrame::WinPanel)
                return false;
            drawOutline(p, option->rect, c.panelBorder);
            if (!(option->state & State_Sunken))
                drawOutline(p, option->rect.adjusted(1, 1, -1, -1), withAlpha(Qt::white, 200));
            return true;
        }
        return false;
    case CE_DockWidgetTitle:
        if (const auto *dw = qstyleoption_cast<const QStyleOptionDockWidget *>(option)) {
            QLinearGradient g(option->rect.topLeft(), option->rect.bottomLeft());
            g.setColorAt(0, c.captionActiveTop);
            g.setColorAt(1, c.captionActiveBottom);
            p->fillRect(option->rect, g);
            const QRect text = subElementRect(SE_DockWidgetTitleBarText, option, widget);
            p->save();
            p->setPen(c.captionText);
            p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        p->fontMetrics().elidedText(dw->title, Qt::ElideRight, text.width()));
            p->restore();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Group boxes are the only complex control drawn here; anything else, or a group box that is not
// skinned, goes to the base style.
void TSkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *p,
                                    const QWidget *widget) const
{
    const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
    if (control != CC_GroupBox || !box || !skins(widget))
        return QProxyStyle::drawComplexControl(control, option, p, widget);

    const TSkinTheme::Colours &c = m_theme->colours;
    // The parts are placed by the style's own layout, so the drawing agrees with where the group
    // box expects its check box and label.
    const QRect frame = subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget);
    const QRect label = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);
    const QRect check = subControlRect(CC_GroupBox, box, SC_GroupBoxCheckBox, widget);
    const bool checkable = box->subControls & SC_GroupBoxCheckBox;

    if (box->subControls & SC_GroupBoxFrame) {
        // The label and check box are cut out of the clip region, with a few pixels around them;
        // otherwise the border and the pale fill would run behind them.
        QRegion clip(option->rect);
        if (!box->text.isEmpty())
            clip -= label.adjusted(-3, 0, 3, 0);
        if (checkable)
            clip -= check.adjusted(-3, 0, 1, 0);
        p->save();
        p->setClipRegion(clip);
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(c.panelBorder);
        p->setBrush(withAlpha(Qt::white, 110));
        // With a title or check box the top border runs through the middle of the label line. A
        // label in rows 0 to 15 has its centre at 7, so a frame ending at row 99 is drawn 93 high.
        // With neither, it starts at the frame's own top.
        const int top = box->text.isEmpty() && !checkable ? frame.top() : label.center().y();
        p->drawRoundedRect(QRectF(frame.left(), top, frame.width(), frame.bottom() - top + 1)
                               .adjusted(0.5, 0.5, -0.5, -0.5),
                           m_theme->metrics.radius, m_theme->metrics.radius);
        p->restore();
    }
    if ((box->subControls & SC_GroupBoxLabel) && !box->text.isEmpty()) {
        p->save();
        p->setPen((option->state & State_Enabled) ? c.text : c.textDisabled);
        p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextDontClip, box->text);
        p->restore();
    }
    if (checkable) {
        QStyleOptionButton indicator;
        // Copies just the members common to all options, such as state and palette, since a group
        // box option is not a button option. It also overwrites the rectangle, so the check box's
        // own must be set afterwards.
        indicator.QStyleOption::operator=(*box);
        indicator.rect = check;
        QProxyStyle::drawPrimitive(PE_IndicatorCheckBox, &indicator, p, widget);
    }
}

int TSkinStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // Applies to QMenu and its subclasses while their kind is skinned. These widths add up to the
    // 3 pixels by which drawMenuPrimitive() widens the gutter strip, so they must change together.
    if (qobject_cast<const QMenu *>(widget) && skins(widget)) {
        switch (metric) {
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 2;
        default:
            break;
        }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize TSkinStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                   const QWidget *widget) const
{
    if (type == CT_MenuItem && skins(widget)) {
        if (const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            if (mi->menuItemType == QStyleOptionMenuItem::Separator)
                return {size.width(), 7};
            // Measured with the font drawMenuItem() will use, bold for the default item.
            QFont font = mi->font;
            if (mi->menuItemType == QStyleOptionMenuItem::DefaultItem)
                font.setBold(true);
            const QFontMetrics fm(font);
            // Gutter, 8 before the text, the label up to the tab, 20 after it, and 24 more when
            // this item or another in the menu has a shortcut. A gutter of 24 and a label of 60
            // give 112, or 136 with a shortcut.
            const int width = m_theme->metrics.menuGutter + 8 + fm.boundingRect(mi->text.section(u'\t', 0, 0)).width()
                + 20 + (mi->text.contains(u'\t') || mi->reservedShortcutWidth > 0 ? 24 : 0);
            // The width requested by the menu, plus gutter and the same 8 + 20, wins if it is
            // larger: 90 becomes 142 and beats 136. The height grows with the font: 16 + 8 = 24
            // replaces a theme height of 22.
            return {qMax(width, size.width() + m_theme->metrics.menuGutter + 28),
                    qMax(m_theme->metrics.menuItemHeight, fm.height() + 8)};
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}
