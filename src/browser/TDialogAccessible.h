#pragma once

#include <QAccessibleWidget>

class QDialog;

// A dialog for assistive technology, which also says whether it is modal: a screen reader then
// knows that the rest of the program waits for its answer.
class TDialogAccessible final : public QAccessibleWidget
{
public:
    explicit TDialogAccessible(QDialog *dialog);

    QAccessible::State state() const override;
};
