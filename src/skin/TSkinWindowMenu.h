#pragma once

#include <QMenu>

// The window menu a skinned caption opens from its icon. A kind of its own (xcSystemMenu) for the
// skin's style, so that it is drawn in the skin only when that kind is chosen, not with the
// popup menus.
class TSkinWindowMenu final : public QMenu
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinWindowMenu)

public:
    explicit TSkinWindowMenu(QWidget *parent);
};
