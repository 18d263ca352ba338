/*
 * Counts presses by filtering the events of the view and of its child widgets, and signals each
 * counted press while the event itself goes on to its target. The watch is made a direct child of
 * its view, and of() relies on that to find it again from a page.
 */
#include "TUserInputWatch.h"

#include <QChildEvent>
#include <QWebEnginePage>
#include <QWebEngineView>

TUserInputWatch::TUserInputWatch(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    // The engine puts the page in a child widget, created later too; the user's presses reach that.
    view->installEventFilter(this);
    // findChildren() goes through the whole subtree, so widgets nested deeper at this moment are
    // filtered too.
    for (QWidget *child : view->findChildren<QWidget *>())
        child->installEventFilter(this);
}

TUserInputWatch *TUserInputWatch::of(const QWebEnginePage *page)
{
    QWebEngineView *view = page ? QWebEngineView::forPage(page) : nullptr;
    return view ? view->findChild<TUserInputWatch *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool TUserInputWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view)
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
        ++m_inputs;
        Q_EMIT pressed();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
