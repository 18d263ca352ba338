/*
 * Gives a dialog the common frame of the program's questions. The constructor sets caption and
 * flags, makeIcon optionally adds the icon, and layOut, called once after that, places the widgets
 * in a window that follows their size. fitWrapped stands apart and sizes one label.
 */
#include "TQuestionLayout.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TQuestionLayout::TQuestionLayout(QDialog *dialog)
    : m_dialog(dialog)
{
    dialog->setWindowTitle(QApplication::applicationDisplayName());
    dialog->setWindowIcon(QApplication::windowIcon());
    // CustomizeWindowHint drops the default caption buttons, leaving those listed. Changing flags
    // hides a visible window, so this comes before showing.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TQuestionLayout::makeIcon(QStyle::StandardPixmap glyph)
{
    m_icon = new QLabel(m_dialog);
    QStyle *style = m_dialog->style();
    const int extent = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, m_dialog);
    m_icon->setPixmap(style->standardIcon(glyph, nullptr, m_dialog).pixmap(extent, extent));
    m_icon->setAlignment(Qt::AlignTop);
}

void TQuestionLayout::layOut(const QList<QWidget *> &texts, const QList<QWidget *> &below, QDialogButtonBox *buttons)
{
    auto *text = new QVBoxLayout;
    for (QWidget *w : texts)
        text->addWidget(w);
    // Takes up spare height, so short texts stay level with the top of a taller icon.
    text->addStretch();
    auto *body = new QHBoxLayout;
    if (m_icon)
        body->addWidget(m_icon);
    body->addLayout(text, 1);
    auto *layout = new QVBoxLayout(m_dialog);
    layout->addLayout(body);
    for (QWidget *w : below)
        layout->addWidget(w);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TQuestionLayout::fitWrapped(QLabel *label, int minWidth, int maxWidth)
{
    // Left to itself, a wrapped label hints a width it guesses and the height for that; squeezed into
    // its bounds by a layout of fixed size, it then gets too little height and its last lines are cut.
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    int longest = 0;
    for (const QString &line : label->text().split(QLatin1Char('\n')))
        longest = qMax(longest, metrics.horizontalAdvance(line));
    const QMargins margins = label->contentsMargins();
    const int frame = margins.left() + margins.right() + 2 * label->margin() + 1;
    // With bounds 280 and 500 and a frame of 1, a longest line of 100 gives 280, 400 gives 401 and
    // 900 gives 500.
    const int width = qBound(minWidth, longest + frame, maxWidth);
    label->setFixedWidth(width);
    label->setMinimumHeight(label->heightForWidth(width));
}
