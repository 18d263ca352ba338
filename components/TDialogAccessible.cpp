/*
 * Presents a QDialog to assistive technology as a dialog, adding its current modality to Qt's
 * state.
 */
#include "TDialogAccessible.h"

#include <QDialog>

TDialogAccessible::TDialogAccessible(QDialog *dialog)
    : QAccessibleWidget(dialog, QAccessible::Dialog)
{
}

QAccessible::State TDialogAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.modal = widget()->isModal();
    return s;
}
