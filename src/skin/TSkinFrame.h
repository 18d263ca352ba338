#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <array>
#include <memory>

#include "TSkinFrameAgent.h"

class QMenu;
class QShortcut;
class QTimer;
class QWidget;
class TSkinBorder;
class TSkinCaption;
class TSkinTheme;
class TSkinWindowMenu;

// Draws a top-level window's frame in the skin: the window goes frameless and the frame (caption
// band and four borders) is painted inside it, in its contents margins. Moving, resizing and
// placing the window are its agent's (TSkinFrameAgent).
//
// Sizes: the frame is added around the client area, so a window keeps the client size its owner
// gave it (children placed by hand move into the frame with it); a window without a size of its
// own is sized again by its layout, frame included. A maximised window keeps what the window
// manager gives it, so its outer size is the screen's.
//
// The desktop (task bars, window lists) names the window by the caption the frame draws.
// On a bare X server (no window manager) the agent does the window manager's part itself: it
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
    QMenu *windowMenu() const;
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
    void startMove();
    void startResize(Qt::Edges edges);
    void windowShown();
    void titleChanged();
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
    TSkinWindowMenu *m_menu = nullptr;
    QShortcut *m_menuKey = nullptr;
    QShortcut *m_closeKey = nullptr;
    TSkinFrameAgent m_agent{m_window, m_originalFlags};
    bool m_awaitingActivation = false;
    bool m_looksActive = false;
    QTimer *m_activationWait = nullptr;
};
