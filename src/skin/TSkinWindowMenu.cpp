/*
 * Builds a window menu of fixed entries and turns the choice of an entry into one of the menu's
 * own signals. The constructor wires each entry through addEntry, and setOffers then greys the
 * entries out or back in. Nothing here follows the window's state, so setOffers has to be called
 * again whenever that state changes.
 */
#include "TSkinWindowMenu.h"

#include <QTimer>

TSkinWindowMenu::TSkinWindowMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("SkinWindowMenu"));
    m_restore = addEntry("SkinMenu_Restore", QStringLiteral("还原(&R)"), &TSkinWindowMenu::restoreRequested);
    m_move = addEntry("SkinMenu_Move", QStringLiteral("移动(&M)"), &TSkinWindowMenu::moveRequested);
    m_size = addEntry("SkinMenu_Size", QStringLiteral("大小(&S)"), &TSkinWindowMenu::sizeRequested);
    m_minimise = addEntry("SkinMenu_Minimise", QStringLiteral("最小化(&N)"), &TSkinWindowMenu::minimiseRequested);
    m_maximise = addEntry("SkinMenu_Maximise", QStringLiteral("最大化(&X)"), &TSkinWindowMenu::maximiseRequested);
    addSeparator();
    // The part after the tab is only shown in the shortcut column; it registers no shortcut.
    m_close = addEntry("SkinMenu_Close", QStringLiteral("关闭(&C)\tAlt+F4"), &TSkinWindowMenu::closeRequested);
    setDefaultAction(m_close);
}

void TSkinWindowMenu::setOffers(const Offers &offers)
{
    m_restore->setEnabled(offers.restore);
    m_move->setEnabled(offers.move);
    m_size->setEnabled(offers.size);
    m_minimise->setEnabled(offers.minimise);
    m_maximise->setEnabled(offers.maximise);
    m_close->setEnabled(offers.close);
}

// The menu is the timer's context object, so a request still waiting when the menu is destroyed is
// dropped.
QAction *TSkinWindowMenu::addEntry(const char *name, const QString &text, void (TSkinWindowMenu::*request)())
{
    QAction *a = addAction(text);
    a->setObjectName(QLatin1String(name));
    // Runs once the menu has closed and let go of the pointer.
    connect(a, &QAction::triggered, this, [this, request] { QTimer::singleShot(0, this, request); });
    return a;
}
