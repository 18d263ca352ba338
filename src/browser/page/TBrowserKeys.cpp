/*
 * Gives a browser view its keyboard commands and Ctrl+wheel zoom. The constructor registers the
 * keys as actions on the view and installs an event filter on the view and its child widgets,
 * because the wheel is delivered to a child. Keys and wheel both end in zoom(), which moves the
 * view's factor along a fixed ladder.
 */
#include "TBrowserKeys.h"

#include <QAction>
#include <QChildEvent>
#include <QWebEngineView>
#include <QWheelEvent>
#include <array>

#include "TFindBar.h"
#include "TNetworkRetry.h"

namespace {

// Must stay in ascending order: nextZoom takes the first step it meets beyond the current factor,
// from either end.
constexpr std::array<qreal, 17> ZoomLadder{0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                           1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};

} // namespace

TBrowserKeys::TBrowserKeys(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    // The retry object is looked up at each key press because TEmbeddedWB creates it after these
    // keys.
    connect(addKeyAction(view, {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}),
            &QAction::triggered, view, [view] {
                // The program's own page for a failed load stands in for the address.
                if (auto *retry = view->findChild<TNetworkRetry *>(); retry && retry->showsOwnPage())
                    retry->retryNow();
                else
                    view->reload();
            });
    connect(addKeyAction(view, {QKeySequence(Qt::ALT | Qt::Key_Left)}), &QAction::triggered, view,
            &QWebEngineView::back);
    connect(addKeyAction(view, {QKeySequence(Qt::ALT | Qt::Key_Right)}), &QAction::triggered, view,
            &QWebEngineView::forward);
    // Made at the first Ctrl+F: laying out its field costs the start more than the rest of the keys.
    connect(addKeyAction(view, {QKeySequence(QKeySequence::Find)}), &QAction::triggered, this, [this] {
        if (!m_findBar)
            m_findBar = new TFindBar(m_view);
        m_findBar->open();
    });
    connect(addKeyAction(view, {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}),
            &QAction::triggered, this, [this] { zoom(+1); });
    connect(addKeyAction(view, {QKeySequence(Qt::CTRL | Qt::Key_Minus)}), &QAction::triggered, this,
            [this] { zoom(-1); });
    connect(addKeyAction(view, {QKeySequence(Qt::CTRL | Qt::Key_0)}), &QAction::triggered, this,
            [this] { m_view->setZoomFactor(1.0); });

    // The engine puts the page in a child widget created later; Ctrl+wheel reaches that child.
    view->installEventFilter(this);
    // Covers the widgets already there, at any depth; eventFilter adds those that join the view
    // later.
    for (QWidget *child : view->findChildren<QWidget *>())
        child->installEventFilter(this);
}

QAction *TBrowserKeys::addKeyAction(QWebEngineView *view, const QList<QKeySequence> &keys)
{
    auto *action = new QAction(view);
    action->setShortcuts(keys);
    // The focus is usually in the page's child widget, where a plain widget shortcut on the view
    // would not fire.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view->addAction(action);
    return action;
}

// The 0.001 margin absorbs rounding, so a factor stored as 1.0999999 counts as 1.1 and goes up to
// 1.25 instead of 1.1 again. A factor between steps moves to its neighbour: 1.05 goes up to 1.1 or
// down to 1.0. At the ends, 5.0 and 0.25 stay put.
qreal TBrowserKeys::nextZoom(qreal current, int direction)
{
    if (direction > 0) {
        for (qreal step : ZoomLadder)
            if (step > current + 0.001)
                return step;
        return ZoomLadder.back();
    }
    for (auto it = ZoomLadder.rbegin(); it != ZoomLadder.rend(); ++it)
        if (*it < current - 0.001)
            return *it;
    return ZoomLadder.front();
}

void TBrowserKeys::zoom(int direction)
{
    m_view->setZoomFactor(nextZoom(m_view->zoomFactor(), direction));
}

bool TBrowserKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded && watched == m_view) {
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
    } else if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            // One event is one step, however large its delta.
            if (delta != 0)
                zoom(delta > 0 ? +1 : -1);
            // Consumed even without vertical movement, so the page gets no Ctrl+wheel event to act
            // on as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
