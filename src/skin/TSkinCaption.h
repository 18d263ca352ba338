#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>

class TSkinCaptionButton;
class TSkinTheme;

// The caption band of a skinned window: its icon, its caption text and the caption buttons it has.
// It only reports what the user asks for; the frame acts on it.
class TSkinCaption final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinCaption)

public:
    TSkinCaption(std::shared_ptr<const TSkinTheme> theme, QWidget *parent);

    // Which parts the caption shows; the icon stands for the window menu.
    void setParts(bool icon, bool minimise, bool maximise, bool close);
    void setBorder(int border) { m_border = border; }
    // Drawn in the active window's colours or the inactive one's; the frame decides.
    void setActiveLook(bool active);
    bool activeLook() const { return m_active; }

    QRect iconRect() const;
    // Where the last press on the caption was, on the screen: where a drag of it began.
    QPoint dragOrigin() const { return mapToGlobal(m_pressPos); }
    TSkinCaptionButton *minimiseButton() const { return m_minimise; }
    TSkinCaptionButton *maximiseButton() const { return m_maximise; }
    TSkinCaptionButton *closeButton() const { return m_close; }

    // The caption text: the window's title without its modification marker.
    QString captionText() const;
    // Has the caption text drawn ahead of the next paint, off the GUI thread; also gives the band
    // and its buttons their accessible names.
    void prepareText();
    // The caption text's font for a window whose font is base.
    static QFont captionFont(const QFont &base);

Q_SIGNALS:
    void moveRequested();
    void maximiseRestoreRequested();
    void minimiseRequested();
    void closeRequested();
    void windowMenuRequested(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void placeButtons();
    void refreshNames();
    int buttonsLeft() const;

    std::shared_ptr<const TSkinTheme> m_theme;
    TSkinCaptionButton *m_minimise;
    TSkinCaptionButton *m_maximise;
    TSkinCaptionButton *m_close;
    bool m_icon = true;
    int m_border = 0;
    bool m_active = false;
    bool m_pressed = false;
    QPoint m_pressPos;
};
