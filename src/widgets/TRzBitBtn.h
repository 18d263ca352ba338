#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>

// A push button with a two-state glyph (normal and disabled side by side in one image),
// flat frame and face colours, hot tracking, and a modal result it hands to its dialog.
//
// Only a plain Enter counts as this button's own key; Enter with Shift, Ctrl or Alt, and Escape,
// are left to the window so that its key handler can answer them.
class TRzBitBtn final : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(int modalResult READ modalResult WRITE setModalResult)
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(bool hotTrack READ hotTrack WRITE setHotTrack)
    Q_PROPERTY(QColor frameColor READ frameColor WRITE setFrameColor)
    Q_PROPERTY(QColor faceColor READ faceColor WRITE setFaceColor)

public:
    explicit TRzBitBtn(QWidget *parent = nullptr);

    int modalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }

    QString glyph() const { return m_glyphPath; }
    void setGlyph(const QString &path);

    bool hotTrack() const { return m_hotTrack; }
    void setHotTrack(bool on);

    QColor frameColor() const { return m_frameColor; }
    void setFrameColor(const QColor &color);

    QColor faceColor() const { return m_faceColor; }
    void setFaceColor(const QColor &color);

    bool isHot() const { return m_hotTrack && underMouse() && isEnabled(); }

    // True for the keys the focused button answers itself before the window sees them.
    static bool isButtonKey(int key, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void handToDialog();

    int m_modalResult = 0;
    QString m_glyphPath;
    QIcon m_glyph;
    bool m_hotTrack = false;
    QColor m_frameColor{0, 60, 116};
    QColor m_faceColor{244, 244, 240};
};
