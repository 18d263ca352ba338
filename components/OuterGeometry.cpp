#include "OuterGeometry.h"

#include <QWidget>

QRect OuterGeometry(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    return frame.contains(window->geometry()) ? frame : window->geometry();
}
