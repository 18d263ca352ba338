#include "TSkinFrame.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "DesktopWindowName.h"
#include "WindowManager.h"
#include "TSkinBorder.h"
#include "TSkinCaption.h"
#include "TSkinTheme.h"
#include "TSkinWindowMenu.h"

namespace {

// How long a window just shown keeps its active look while the window manager has not yet
// activated it.
constexpr int ActivationWaitMs = 1000;

} // namespace

TSkinFrame::TSkinFrame(std::shared_ptr<const TSkinTheme> theme, QWidget *window)
    : QObject(window)
    , m_theme(std::move(theme))
    , m_window(window)
    , m_originalFlags(window->windowFlags())
    , m_originalMargins(window->contentsMargins())
    , m_placesChildren(!window->layout())
{
    setObjectName(QStringLiteral("SkinFrame"));

    m_caption = new TSkinCaption(m_theme, window);
    connect(m_caption, &TSkinCaption::moveRequested, this, &TSkinFrame::startMove);
    connect(m_caption, &TSkinCaption::maximiseRestoreRequested, this, &TSkinFrame::toggleMaximised);
    connect(m_caption, &TSkinCaption::minimiseRequested, window, &QWidget::showMinimized);
    connect(m_caption, &TSkinCaption::closeRequested, window, &QWidget::close);
    connect(m_caption, &TSkinCaption::windowMenuRequested, this, &TSkinFrame::showWindowMenu);

    const Qt::Edge sides[] = {Qt::TopEdge, Qt::LeftEdge, Qt::RightEdge, Qt::BottomEdge};
    for (std::size_t i = 0; i < m_borders.size(); ++i) {
        m_borders[i] = new TSkinBorder(sides[i], m_theme, window);
        connect(m_borders[i], &TSkinBorder::resizeRequested, this, &TSkinFrame::startResize);
    }

    if (m_originalFlags & Qt::WindowSystemMenuHint) {
        // The menu itself is built when first asked for: it is not needed for the first frame.
        m_menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);
        m_menuKey->setContext(Qt::WindowShortcut);
        connect(m_menuKey, &QShortcut::activated, this,
                [this] { showWindowMenu(m_caption->mapToGlobal(QPoint(0, m_caption->height()))); });
    }

    // As its menu says it does.
    if (m_originalFlags & Qt::WindowCloseButtonHint)
        m_closeKey = TNoWindowManager::addCloseKey(window);

    // A window being shown is normally activated just after its first paint: it is drawn active
    // from the start, which spares a second paint and a flash of the inactive look.
    m_activationWait = new QTimer(this);
    m_activationWait->setSingleShot(true);
    m_activationWait->setInterval(ActivationWaitMs);
    // Until then the program's own focus may still move (a closing popup gives it back to its
    // window), so only the wait ends the look without an activation.
    connect(m_activationWait, &QTimer::timeout, this, &TSkinFrame::stopAwaitingActivation);

    setFlags(m_originalFlags | Qt::FramelessWindowHint);
    setFrameMargins(marginsForState(), true);
    // A window framed on its way to the screen gets its final size afterwards.
    if (window->isVisible())
        placeUnplacedWindow();
    else
        m_placementPending = true;
    window->installEventFilter(this);
    placeParts();
    updateParts();
    refreshLook();
    m_caption->show();
    m_caption->prepareText();
    publishName();
}

void TSkinFrame::detach()
{
    release(true);
}

void TSkinFrame::release(bool restoreFlags)
{
    m_window->removeEventFilter(this);
    if (QWindow *handle = m_window->windowHandle())
        handle->removeEventFilter(this);
    m_dragByHand.stop();
    delete m_menuKey;
    delete m_closeKey;
    delete m_menu;
    delete m_caption;
    for (TSkinBorder *b : m_borders)
        delete b;
    m_menuKey = nullptr;
    m_closeKey = nullptr;
    m_caption = nullptr;
    m_borders = {};
    setFrameMargins({}, restoreFlags);
    if (restoreFlags) {
        setFlags(m_originalFlags);
        // The window manager captions it again: Qt publishes its name its own way.
        if (QWindow *handle = m_window->windowHandle())
            handle->setTitle(handle->title());
    }
    deleteLater();
}

QRect TSkinFrame::clientRect() const
{
    return m_window->rect().marginsRemoved(m_margins);
}

void TSkinFrame::setFlags(Qt::WindowFlags flags)
{
    QWindow *handle = m_window->windowHandle();
    if (handle && !handle->isVisible()) {
        // Not on screen yet (the Show event): the platform window takes the flags before it is mapped.
        m_window->overrideWindowFlags(flags);
        handle->setFlags(flags);
        handle->installEventFilter(this);
        return;
    }
    // On screen: the window has to be mapped afresh for the window manager to see the change.
    const bool visible = m_window->isVisible();
    m_window->setWindowFlags(flags);
    if (visible)
        m_window->show();
}

QMargins TSkinFrame::marginsForState() const
{
    const Qt::WindowStates state = m_window->windowState();
    const int caption = m_theme->metrics.captionHeight;
    const int border = m_theme->metrics.border;
    if (state & Qt::WindowFullScreen)
        return {};
    if (state & Qt::WindowMaximized)
        return {0, caption, 0, 0};
    return {border, border + caption, border, border};
}

void TSkinFrame::setFrameMargins(const QMargins &margins, bool resizeWindow)
{
    const QMargins old = m_margins;
    m_margins = margins;
    m_window->setContentsMargins(m_originalMargins + margins);

    const QSize grow(margins.left() + margins.right() - old.left() - old.right(),
                     margins.top() + margins.bottom() - old.top() - old.bottom());
    if (m_placesChildren) {
        const QPoint shift(margins.left() - old.left(), margins.top() - old.top());
        if (!shift.isNull()) {
            for (QWidget *child : m_window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (child->isWindow() || child == m_caption
                    || std::find(m_borders.begin(), m_borders.end(), child) != m_borders.end())
                    continue;
                child->move(child->pos() + shift);
            }
        }
    }
    if (!resizeWindow || grow.isNull() || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    if (!m_placesChildren && !m_window->testAttribute(Qt::WA_Resized)) {
        // The size came from the layout: let the layout size it again, frame included.
        m_window->adjustSize();
        m_window->setAttribute(Qt::WA_Resized, false);
    } else if (isFixedSize()) {
        m_window->setFixedSize(m_window->size() + grow);
    } else {
        m_window->resize(m_window->size() + grow);
    }
}

void TSkinFrame::placeParts()
{
    if (!m_caption)
        return;
    const QSize s = m_window->size();
    const QMargins &m = m_margins;
    const int caption = m.top() > 0 ? m_theme->metrics.captionHeight : 0;
    const int top = m.top() - caption;
    const int middle = s.height() - top - m.bottom();

    m_caption->setBorder(top);
    m_caption->setGeometry(m.left(), top, s.width() - m.left() - m.right(), caption);
    m_caption->setVisible(caption > 0);
    const QRect places[] = {
        {0, 0, s.width(), top},
        {0, top, m.left(), middle},
        {s.width() - m.right(), top, m.right(), middle},
        {0, s.height() - m.bottom(), s.width(), m.bottom()},
    };
    for (std::size_t i = 0; i < m_borders.size(); ++i) {
        m_borders[i]->setBorder(top);
        m_borders[i]->setGeometry(places[i]);
        m_borders[i]->setVisible(!places[i].isEmpty());
        m_borders[i]->raise();
    }
    m_caption->raise();
}

void TSkinFrame::updateParts()
{
    if (!m_caption)
        return;
    const Qt::WindowFlags f = m_originalFlags;
    m_caption->setParts(f & Qt::WindowSystemMenuHint, canMinimise(), canMaximise(), f & Qt::WindowCloseButtonHint);
    const bool resizable = !isFixedSize() && !(m_window->windowState() & Qt::WindowMaximized);
    for (TSkinBorder *b : m_borders) {
        b->setResizable(resizable);
        b->update();
    }
    m_caption->update();
}

void TSkinFrame::placeUnplacedWindow()
{
    // Left to itself the window manager would place the window where Qt cannot learn it; place it
    // as a dialog is placed: centred over its parent window, or on its screen.
    if (m_window->testAttribute(Qt::WA_Moved) || qobject_cast<QDialog *>(m_window)
        || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QWidget *parent = m_window->parentWidget() ? m_window->parentWidget()->window() : nullptr;
    const QRect area = parent && parent->isVisible() ? parent->geometry() : m_window->screen()->availableGeometry();
    QRect outer(QPoint(), m_window->size());
    outer.moveCenter(area.center());
    m_window->move(outer.topLeft());
}

bool TSkinFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (QWindow *handle = m_window->windowHandle(); handle && watched == handle) {
        if (event->type() == QEvent::Show) {
            m_mapped.shown(handle);
        } else if (event->type() == QEvent::Expose
                   && m_mapped.exposed(handle, !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))) {
            m_noWindowManager.exposed(expectsActivation());
        }
        return false;
    }
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::ParentChange:
            // Put into another window after all: it is no window to frame, and its flags are its new
            // parent's business now.
            if (!m_window->isWindow())
                release(false);
            return false;
        case QEvent::Show:
            // A window whose flags changed on screen has a new native window.
            if (QWindow *handle = m_window->windowHandle())
                handle->installEventFilter(this);
            // Qt has published the native window's name its own way by now.
            publishName();
            if (m_placementPending) {
                m_placementPending = false;
                placeUnplacedWindow();
            }
            m_noWindowManager.stateChanged(Qt::WindowNoState);
            if (!m_window->isActiveWindow() && expectsActivation()) {
                m_awaitingActivation = true;
                m_activationWait->start();
                refreshLook();
            }
            break;
        case QEvent::Hide:
            m_dragByHand.stop();
            m_noWindowManager.hidden();
            stopAwaitingActivation();
            refreshLook();
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            stopAwaitingActivation();
            refreshLook();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The program's own moves and resizes (not the window system's reports) while it is mapped.
            if (!event->spontaneous())
                m_mapped.movedByProgram(m_window->geometry());
            if (event->type() == QEvent::Resize)
                placeParts();
            break;
        case QEvent::WindowStateChange:
            m_dragByHand.stop();
            m_noWindowManager.stateChanged(static_cast<QWindowStateChangeEvent *>(event)->oldState());
            setFrameMargins(marginsForState(), false);
            placeParts();
            updateParts();
            break;
        case QEvent::WindowTitleChange:
            if (m_caption) {
                m_caption->prepareText();
                m_caption->update();
            }
            publishName();
            break;
        case QEvent::ModifiedChange:
            publishName();
            break;
        case QEvent::WindowIconChange:
            if (m_caption)
                m_caption->update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TSkinFrame::publishName() const
{
    // Task bars and window lists show what the caption shows.
    if (m_caption)
        SetDesktopWindowName(m_window, m_caption->captionText());
}

bool TSkinFrame::expectsActivation() const
{
    return !m_window->testAttribute(Qt::WA_ShowWithoutActivating)
           && !(m_window->windowFlags() & Qt::WindowDoesNotAcceptFocus)
           && !(m_window->windowState() & Qt::WindowMinimized);
}

void TSkinFrame::stopAwaitingActivation()
{
    if (!m_awaitingActivation)
        return;
    m_awaitingActivation = false;
    m_activationWait->stop();
    refreshLook();
}

void TSkinFrame::refreshLook()
{
    const bool active = m_window->isActiveWindow() || m_awaitingActivation;
    if (!m_caption || active == m_looksActive)
        return;
    m_looksActive = active;
    m_caption->setActiveLook(active);
    for (TSkinBorder *b : m_borders)
        b->setActiveLook(active);
}

bool TSkinFrame::isFixedSize() const
{
    return m_window->minimumSize() == m_window->maximumSize();
}

bool TSkinFrame::canMinimise() const
{
    // On a bare X server nothing could bring a minimised window back.
    return (m_originalFlags & Qt::WindowMinimizeButtonHint) && HasWindowManager();
}

bool TSkinFrame::canMaximise() const
{
    return (m_originalFlags & Qt::WindowMaximizeButtonHint) && !isFixedSize();
}

void TSkinFrame::toggleMaximised()
{
    if (!canMaximise())
        return;
    if (m_window->windowState() & Qt::WindowMaximized)
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void TSkinFrame::startMove()
{
    if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    // Without a window manager (the platform says so by refusing) the frame moves the window itself.
    if (!TPointerMoveResize::systemMove(handle))
        m_dragByHand.start(m_caption, {},
                        QGuiApplication::mouseButtons() & Qt::LeftButton ? m_caption->dragOrigin() : QCursor::pos());
}

void TSkinFrame::startResize(Qt::Edges edges)
{
    if (isFixedSize() || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    if (!TPointerMoveResize::systemResize(handle, edges)) {
        // From a border press, or from the window menu with no button held.
        auto *border = qobject_cast<TSkinBorder *>(sender());
        const bool pressed = border && (QGuiApplication::mouseButtons() & Qt::LeftButton);
        m_dragByHand.start(border ? static_cast<QWidget *>(border) : m_caption, edges,
                        pressed ? border->pressOrigin() : QCursor::pos());
    }
}

void TSkinFrame::buildWindowMenu()
{
    m_menu = new TSkinWindowMenu(m_window);
    // Each action runs once the menu has closed and let go of the pointer.
    auto add = [this](const char *name, const QString &text, auto act) {
        QAction *a = m_menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, act] { QTimer::singleShot(0, this, act); });
        return a;
    };
    add("SkinMenu_Restore", QStringLiteral("还原(&R)"), [this] { m_window->showNormal(); });
    add("SkinMenu_Move", QStringLiteral("移动(&M)"), [this] { startMove(); });
    add("SkinMenu_Size", QStringLiteral("大小(&S)"),
        [this] { startResize(Qt::RightEdge | Qt::BottomEdge); });
    add("SkinMenu_Minimise", QStringLiteral("最小化(&N)"), [this] { m_window->showMinimized(); });
    add("SkinMenu_Maximise", QStringLiteral("最大化(&X)"), [this] { m_window->showMaximized(); });
    m_menu->addSeparator();
    QAction *close = add("SkinMenu_Close", QStringLiteral("关闭(&C)\tAlt+F4"), [this] { m_window->close(); });
    m_menu->setDefaultAction(close);
    connect(m_menu, &QMenu::aboutToShow, this, &TSkinFrame::updateWindowMenu);
}

void TSkinFrame::updateWindowMenu()
{
    const Qt::WindowStates state = m_window->windowState();
    const bool maximised = state & Qt::WindowMaximized;
    const bool minimised = state & Qt::WindowMinimized;
    auto action = [this](const char *name) { return m_menu->findChild<QAction *>(QLatin1String(name)); };
    action("SkinMenu_Restore")->setEnabled(maximised || minimised);
    action("SkinMenu_Move")->setEnabled(!maximised);
    action("SkinMenu_Size")->setEnabled(!maximised && !isFixedSize());
    action("SkinMenu_Minimise")->setEnabled(canMinimise() && !minimised);
    action("SkinMenu_Maximise")->setEnabled(canMaximise() && !maximised);
    action("SkinMenu_Close")->setEnabled(m_originalFlags & Qt::WindowCloseButtonHint);
}

void TSkinFrame::showWindowMenu(const QPoint &globalPos)
{
    if (!m_menu && (m_originalFlags & Qt::WindowSystemMenuHint))
        buildWindowMenu();
    if (m_menu)
        m_menu->popup(globalPos);
}
