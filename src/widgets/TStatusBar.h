#pragma once

#include <QVector>
#include <QWidget>

// A status bar of fixed-width text panels; the last panel runs to the right edge of the bar.
// Changing one panel's text repaints that panel only.
class TStatusBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TStatusBar)

public:
    struct Panel
    {
        int width = 50;
        Qt::Alignment alignment = Qt::AlignLeft;
        QString text;
    };

    explicit TStatusBar(QWidget *parent = nullptr);

    void setPanels(const QVector<Panel> &panels);
    int panelCount() const { return int(m_panels.size()); }
    const Panel &panel(int index) const { return m_panels.at(index); }

    QString panelText(int index) const { return m_panels.at(index).text; }
    void setPanelText(int index, const QString &text);

    // Where panel `index` is drawn, in the bar's coordinates. The panels have their declared widths
    // unless the bar is too narrow for all their texts.
    QRect panelRect(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void panelTextChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int textWidth(int index) const;
    const QVector<int> &panelWidths() const;
    QVector<int> computePanelWidths() const;

    QVector<Panel> m_panels;
    // Measured texts (-1: not yet) and the panel widths for the bar's current width.
    mutable QVector<int> m_textWidths;
    mutable QVector<int> m_widths;
    mutable int m_widthsForWidth = -1;
};
