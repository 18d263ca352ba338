#include "TAccessibleUpdates.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>

#include "TPasswordEditAccessible.h"

namespace {

QAccessible::UpdateHandler previousHandler = nullptr;
bool installed = false;
// The object whose focus was last reported, and the one reported ahead of Qt, whose own report
// that follows is dropped (a second one made Orca skip the first as a duplicate).
QPointer<QObject> announced;
QPointer<QObject> announcedEarly;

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

void TAccessibleUpdates::handle(QAccessibleEvent *event)
{
    QObject *object = event->object();
    switch (event->type()) {
    case QAccessible::Focus:
        if (object && object == announcedEarly) {
            announcedEarly = nullptr;
            return;
        }
        announcedEarly = nullptr;
        announced = object;
        break;
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
        if (object && object != announced && object == QApplication::focusWidget()) {
            QAccessibleEvent focus(object, QAccessible::Focus);
            handle(&focus);
            announcedEarly = object;
        }
        break;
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
