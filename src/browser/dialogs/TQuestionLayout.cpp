#include "TQuestionLayout.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TQuestionLayout::TQuestionLayout(QDialog *dialog)
    : m_dialog(dialog)
{
    dialog->setWindowTitle(QApplication::applicationDisplayName());
    dialog->setWindowIcon(QApplication::windowIcon());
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
