#include "TOpenerCentring.h"

#include <QWidget>

#include "OuterGeometry.h"

void TOpenerCentring::centre(QWidget *window, const QWidget *opener)
{
    QRect outer = window->frameGeometry();
    outer.moveCenter(OuterGeometry(opener->window()).center());
    window->move(outer.topLeft());
}
