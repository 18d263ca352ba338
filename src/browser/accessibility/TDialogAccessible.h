#pragma once

#include <QAccessibleWidget>

class QDialog;

// A dialog for assistive technology, which also says whether it is modal: a screen reader then
// knows that the rest of the program waits for its answer. A question box is an alert: a screen
// reader reads its labels (the message) as it appears, which for a plain dialog it does only for
// labels of three or more space-separated words, never for Chinese text. An alert has no
// description besides: Orca read that after the labels, and the message twice.
class TDialogAccessible final : public QAccessibleWidget
{
public:
    explicit TDialogAccessible(QDialog *dialog, QAccessible::Role role = QAccessible::Dialog);

    QAccessible::State state() const override;
};
