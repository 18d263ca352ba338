#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <array>
#include <memory>

class QMenu;
class QShortcut;
class QWidget;
class TSkinBorder;
class TSkinCaption;
class TSkinTheme;

// Draws a top-level window's frame in the skin: the window goes frameless and the frame (caption
// band and four borders) is painted inside it, in its contents margins. Moving and resizing are
// handed to the platform.
//
// Sizes: a window whose children are placed by hand (no layout) keeps its client area; the frame
// is added around it and the children move into it. A window with a layout keeps the outer size
// its owner gave it, or, when it has none of its own, grows by the frame as its layout asks.
class TSkinFrame final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinFrame)

public:
    // Best called from the window's Show event, before it is on screen.
    TSkinFrame(std::shared_ptr<const TSkinTheme> theme, QWidget *window);

    // Gives the window back to the window manager's frame and deletes the frame later.
    void detach();

    QWidget *window() const { return m_window; }
    TSkinCaption *caption() const { return m_caption; }
    QMenu *windowMenu() const { return m_menu; }
    // The client area within the window.
    QRect clientRect() const;

    void showWindowMenu(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFlags(Qt::WindowFlags flags);
    QMargins marginsForState() const;
    void setFrameMargins(const QMargins &margins, bool resizeWindow);
    void placeParts();
    void updateParts();
    void buildWindowMenu();
    void updateWindowMenu();
    bool isFixedSize() const;
    bool canMaximise() const;
    void toggleMaximised();
    void startMove();
    void placeUnplacedWindow();
    void startResize(Qt::Edges edges);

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
    bool m_positionPending = false;
};
