#include "TSkinWindowMenu.h"

TSkinWindowMenu::TSkinWindowMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("SkinWindowMenu"));
}
