#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <array>
#include <memory>

#include "TPointerMoveResize.h"
#include "TMappedGeometry.h"
#include "TNoWindowManager.h"

class QMenu;
class QShortcut;
class QTimer;
class QWidget;
class TSkinBorder;
class TSkinCaption;
class TSkinTheme;

// Draws a top-level window's frame in the skin: the window goes frameless and the frame (caption
// band and four borders) is painted inside it, in its contents margins. Moving and resizing are
// handed to the platform.
//
// Sizes: the frame is added around the client area, so a window keeps the client size its owner
// gave it (children placed by hand move into the frame with it); a window without a size of its
// own is sized again by its layout, frame included. A maximised window keeps what the window
// manager gives it, so its outer size is the screen's.
//
// The desktop (task bars, window lists) names the window by the caption the frame draws.
// On a bare X server (no window manager) the frame does the window manager's part itself: it
// maximises, restores, moves, resizes and activates the window.
class TSkinFrame final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinFrame)

public:
    // Best called while the window is on its way to the screen for the first time, before it is mapped.
    TSkinFrame(std::shared_ptr<const TSkinTheme> theme, QWidget *window);

    // Gives the window back to the window manager's frame and deletes the frame later.
    void detach();

    QWidget *window() const { return m_window; }
    TSkinCaption *caption() const { return m_caption; }
    // The window menu, once it has been asked for.
    QMenu *windowMenu() const { return m_menu; }
    // The client area within the window.
    QRect clientRect() const;

    void showWindowMenu(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void release(bool restoreFlags);
    void setFlags(Qt::WindowFlags flags);
    QMargins marginsForState() const;
    void setFrameMargins(const QMargins &margins, bool resizeWindow);
    void placeParts();
    void updateParts();
    void buildWindowMenu();
    void updateWindowMenu();
    bool isFixedSize() const;
    bool canMinimise() const;
    bool canMaximise() const;
    void toggleMaximised();
    void startMove();
    void placeUnplacedWindow();
    void startResize(Qt::Edges edges);
    bool expectsActivation() const;
    void stopAwaitingActivation();
    void refreshLook();
    void publishName() const;

    std::shared_ptr<const TSkinTheme> m_theme;
    QWidget *m_window;
    Qt::WindowFlags m_originalFlags;
    QMargins m_originalMargins;
    QMargins m_margins;
    bool m_placesChildren = false;
    TSkinCaption *m_caption = nullptr;
    std::array<TSkinBorder *, 4> m_borders{};
    QMenu *m_menu = nullptr;
    QShortcut *m_menuKey = nullptr;
    QShortcut *m_closeKey = nullptr;
    TMappedGeometry m_mapped;
    TNoWindowManager m_noWindowManager{m_window};
    bool m_placementPending = false;
    bool m_awaitingActivation = false;
    bool m_looksActive = false;
    QTimer *m_activationWait = nullptr;
    TPointerMoveResize m_dragByHand{m_window};
};
