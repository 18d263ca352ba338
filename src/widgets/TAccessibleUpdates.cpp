#include "TAccessibleUpdates.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "TPasswordEditAccessible.h"

namespace {

QAccessible::UpdateHandler previousHandler = nullptr;
bool installed = false;
// What had its focus reported last, and what was reported ahead of its own report, which is then
// dropped (a second one made Orca skip the first as a duplicate). Interfaces by id: a page's
// elements are interfaces without widgets.
QAccessible::Id announced = 0;
QAccessible::Id announcedEarly = 0;
// How far into a page the element with the keyboard is looked for, and how often and long after its
// view got the keyboard.
constexpr int FocusSearchLimit = 4000;
constexpr int FocusRetries = 10;
constexpr int FocusRetryMs = 50;

QAccessible::Id idOf(QAccessibleInterface *iface)
{
    return iface ? QAccessible::uniqueId(iface) : 0;
}

// The element that has the keyboard inside `root` (a page), or nothing.
QAccessibleInterface *focusedInside(QAccessibleInterface *root)
{
    QList<QAccessibleInterface *> queue{root};
    for (int seen = 0; !queue.isEmpty() && seen < FocusSearchLimit; ++seen) {
        QAccessibleInterface *node = queue.takeFirst();
        if (node != root && node->state().focused)
            return node;
        const int count = node->childCount();
        for (int i = 0; i < count; ++i)
            if (QAccessibleInterface *child = node->child(i))
                queue.append(child);
    }
    return nullptr;
}

} // namespace

void TAccessibleUpdates::install()
{
    if (installed)
        return;
    installed = true;
    previousHandler = QAccessible::installUpdateHandler(&TAccessibleUpdates::handle);
}

// Hands the event on as Qt would have without this handler.
void TAccessibleUpdates::forward(QAccessibleEvent *event)
{
    QAccessible::installUpdateHandler(previousHandler);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&TAccessibleUpdates::handle);
}

// A widget that has the keyboard for something inside it (the page's view, for the page's focused
// element) is reported with what inside has it: a screen reader stayed on the window otherwise,
// after a dialog and at start, while the keyboard was in the page.
void TAccessibleUpdates::announceFocusInside(QAccessibleInterface *focused, int attempt)
{
    if (!focused || focused->role() == QAccessible::WebDocument)
        return;
    QAccessibleInterface *inner = nullptr;
    QAccessibleInterface *next = focused->focusChild();
    for (int depth = 0; next && next != inner && next != focused && depth < 64; ++depth) {
        inner = next;
        next = next->focusChild();
    }
    // Only into a page: a widget's own children report their focus themselves.
    if (!inner || !focused->object() || !qobject_cast<QWidget *>(focused->object())
        || (inner->object() && qobject_cast<QWidget *>(inner->object())))
        return;
    QAccessibleInterface *element = inner->role() == QAccessible::WebDocument ? focusedInside(inner) : inner;
    // No element of the page has it: the page itself has the keyboard.
    if (!element && attempt >= FocusRetries)
        element = inner;
    if (!element) {
        // The page may give its element the keyboard a moment after its view has it: looked for
        // again a few times, while the view still has the keyboard.
        const QAccessible::Id id = idOf(focused);
        QTimer::singleShot(FocusRetryMs, qApp, [id, attempt] {
            if (id && id == announced && QAccessible::accessibleInterface(id))
                announceFocusInside(QAccessible::accessibleInterface(id), attempt + 1);
        });
        return;
    }
    if (idOf(element) == announced)
        return;
    announced = idOf(element);
    QAccessibleEvent focus(element, QAccessible::Focus);
    forward(&focus);
}

void TAccessibleUpdates::handle(QAccessibleEvent *event)
{
    QObject *object = event->object();
    switch (event->type()) {
    case QAccessible::Focus: {
        QAccessibleInterface *focused = event->accessibleInterface();
        const QAccessible::Id id = idOf(focused);
        if (id && id == announcedEarly) {
            announcedEarly = 0;
            return;
        }
        announcedEarly = 0;
        announced = id;
        forward(event);
        announceFocusInside(focused);
        return;
    }
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged: {
        QAccessibleInterface *moved = event->accessibleInterface();
        const QAccessible::Id id = idOf(moved);
        if (id && id != announced && moved->state().focused) {
            QAccessibleEvent focus(moved, QAccessible::Focus);
            handle(&focus);
            announcedEarly = id;
        }
        break;
    }
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        if (TPasswordEditAccessible::isPasswordEdit(object)) {
            auto *edit = static_cast<QLineEdit *>(object);
            auto *change = static_cast<QAccessibleTextCursorEvent *>(event);
            if (event->type() == QAccessible::TextInserted) {
                auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
                const QString mask = TPasswordEditAccessible::masked(edit, insert->textInserted());
                if (mask.isEmpty())
                    return;
                QAccessibleTextInsertEvent masked(object, insert->changePosition(), mask);
                masked.setCursorPosition(change->cursorPosition());
                forward(&masked);
            } else if (event->type() == QAccessible::TextRemoved) {
                auto *remove = static_cast<QAccessibleTextRemoveEvent *>(event);
                const QString mask = TPasswordEditAccessible::masked(edit, remove->textRemoved());
                if (mask.isEmpty())
                    return;
                QAccessibleTextRemoveEvent masked(object, remove->changePosition(), mask);
                masked.setCursorPosition(change->cursorPosition());
                forward(&masked);
            } else {
                auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
                QAccessibleTextUpdateEvent masked(object, update->changePosition(),
                                                  TPasswordEditAccessible::masked(edit, update->textRemoved()),
                                                  TPasswordEditAccessible::masked(edit, update->textInserted()));
                masked.setCursorPosition(change->cursorPosition());
                forward(&masked);
            }
            return;
        }
        break;
    default:
        break;
    }
    forward(event);
}
