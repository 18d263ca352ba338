#pragma once

#include <QWidget>
#include <memory>

class QPainter;
class TSkinTheme;

// One side of a skinned window's frame. A press on it starts a resize through the platform,
// from the corner when the press is near one.
class TSkinBorder final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinBorder)

public:
    TSkinBorder(Qt::Edge side, std::shared_ptr<const TSkinTheme> theme, QWidget *parent);

    Qt::Edge side() const { return m_side; }
    void setResizable(bool on);
    // Thickness of the window's side borders (none while maximised).
    void setBorder(int border) { m_border = border; }
    // Drawn in the active window's colours or the inactive one's; the frame decides.
    void setActiveLook(bool active);

    // The edges a press at `pos` (in this border's coordinates) resizes.
    Qt::Edges edgesAt(const QPoint &pos) const;
    // Where the last press on the border was, on the screen: where a resize by it began.
    QPoint pressOrigin() const { return m_pressOrigin; }

    // Paints the whole frame of `window` (caption band and borders) in window coordinates;
    // each frame part clips it to its own area.
    static void paintFrame(QPainter &painter, const TSkinTheme &theme, const QWidget *window, int border,
                           int captionHeight, bool active);

Q_SIGNALS:
    void resizeRequested(Qt::Edges edges);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Qt::Edge m_side;
    std::shared_ptr<const TSkinTheme> m_theme;
    bool m_resizable = true;
    QPoint m_pressOrigin;
    int m_border = 0;
    bool m_active = false;
};
