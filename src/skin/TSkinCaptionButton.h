/*
 * A title band button whose kind, fixed at construction, picks its glyph and colours.
 */
#pragma once

#include <QAbstractButton>
#include <memory>

class TSkinTheme;

// One caption button of a skinned window: minimise, maximise/restore or close.
class TSkinCaptionButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TSkinCaptionButton)

public:
    enum Kind { Minimise, Maximise, Close };
    Q_ENUM(Kind)

    TSkinCaptionButton(Kind kind, std::shared_ptr<const TSkinTheme> theme, QWidget *parent);

    Kind kind() const { return m_kind; }
    QSize sizeHint() const override;
    void setActiveLook(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    Kind m_kind;
    std::shared_ptr<const TSkinTheme> m_theme;
    // Handed down through setActiveLook(); the button does not ask the window whether it is
    // active.
    bool m_active = false;
};
