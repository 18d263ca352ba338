#pragma once

#include <QColor>
#include <QLabel>

// A label with its own text colour. Word-wrapped text breaks inside long words too, and text
// taller than the label keeps its first lines rather than losing the top to vertical centring.
class TRzLabel final : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)

public:
    explicit TRzLabel(QWidget *parent = nullptr);

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_textColor{Qt::black};
};
