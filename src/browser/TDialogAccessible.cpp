/*
 * Reports a dialog to assistive technology as modal when either Qt or the PageModalProperty
 * property says it is.
 */
#include "TDialogAccessible.h"

#include <QDialog>

#include "PageDialog.h"

TDialogAccessible::TDialogAccessible(QDialog *dialog)
    : QAccessibleWidget(dialog, QAccessible::Dialog)
{
}

QAccessible::State TDialogAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.modal = widget()->isModal() || widget()->property(PageModalProperty).toBool();
    return s;
}
