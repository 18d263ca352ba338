#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;
class QWindow;

// Moves or resizes a window by the pointer where the window manager does not: none runs (a bare
// X server), or the platform refuses startSystemMove() and startSystemResize().
class TPointerMoveResize final : public QObject
{
    Q_OBJECT

public:
    explicit TPointerMoveResize(QWidget *window);

    // Whether the window manager took the move or resize; if not, it is for start().
    static bool systemMove(QWindow *handle);
    static bool systemResize(QWindow *handle, Qt::Edges edges);

    // From `grip`, which takes the pointer, at `globalStart`; no edges: a move. Started with no
    // button held (from a window menu), it follows the pointer until a click.
    void start(QWidget *grip, Qt::Edges edges, const QPoint &globalStart);
    void stop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(const QPoint &globalPos);

    QWidget *m_window;
    QPointer<QWidget> m_grip;
    Qt::Edges m_edges;
    QPoint m_start;
    QRect m_startGeometry;
    bool m_untilPress = false;
};
