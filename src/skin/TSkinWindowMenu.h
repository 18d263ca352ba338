#pragma once

#include <QMenu>

// The window menu a skinned caption opens from its icon. A kind of its own (xcSystemMenu) for the
// skin's style, so that it is drawn in the skin only when that kind is chosen, not with the
// popup menus.
//
// It emits what the user chose once it has closed and let go of the pointer; the frame acts on it.
class TSkinWindowMenu final : public QMenu
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinWindowMenu)

public:
    // Which entries can be chosen now.
    struct Offers
    {
        bool restore = false;
        bool move = false;
        bool size = false;
        bool minimise = false;
        bool maximise = false;
        bool close = false;
    };

    explicit TSkinWindowMenu(QWidget *parent);

    void setOffers(const Offers &offers);

Q_SIGNALS:
    void restoreRequested();
    void moveRequested();
    void sizeRequested();
    void minimiseRequested();
    void maximiseRequested();
    void closeRequested();

private:
    QAction *addEntry(const char *name, const QString &text, void (TSkinWindowMenu::*request)());

    QAction *m_restore;
    QAction *m_move;
    QAction *m_size;
    QAction *m_minimise;
    QAction *m_maximise;
    QAction *m_close;
};
