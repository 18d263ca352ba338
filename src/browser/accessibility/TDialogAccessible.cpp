/*
 * Sets the modal flag in a dialog's accessible state also for page dialogs, which are shown
 * non-modal but carry PageModalProperty.
 */
#include "TDialogAccessible.h"

#include <QDialog>

#include "PageDialog.h"

TDialogAccessible::TDialogAccessible(QDialog *dialog, QAccessible::Role role)
    : QAccessibleWidget(dialog, role)
{
}

QAccessible::State TDialogAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.modal = widget()->isModal() || widget()->property(PageModalProperty).toBool();
    return s;
}
