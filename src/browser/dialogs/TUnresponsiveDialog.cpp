#include "TUnresponsiveDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "TInputDelay.h"

TUnresponsiveDialog::TUnresponsiveDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_Unresponsive"));
    setWindowTitle(QApplication::applicationDisplayName());
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *title = new QLabel(QStringLiteral("页面无响应"), this);
    title->setObjectName(QStringLiteral("Label_Title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *message = new QLabel(QStringLiteral("您可以等待它恢复响应，或重新加载此页面。"), this);
    message->setObjectName(QStringLiteral("Label_Message"));
    message->setWordWrap(true);
    message->setMinimumWidth(280);

    auto *icon = new QLabel(this);
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(extent, extent));
    icon->setAlignment(Qt::AlignTop);

    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("ButtonBox"));
    m_wait = buttons->addButton(QStringLiteral("等待"), QDialogButtonBox::RejectRole);
    m_wait->setObjectName(QStringLiteral("Button_Wait"));
    m_reload = buttons->addButton(QStringLiteral("重新加载"), QDialogButtonBox::AcceptRole);
    m_reload->setObjectName(QStringLiteral("Button_Reload"));
    m_wait->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        accept();
        Q_EMIT reloadRequested();
    });

    auto *text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(message);
    text->addStretch();
    auto *body = new QHBoxLayout;
    body->addWidget(icon);
    body->addLayout(text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_wait->setFocus(Qt::OtherFocusReason);
    // What a screen reader reads of it as it appears (an alert, as the other questions are).
    setAccessibleDescription(title->text() + QStringLiteral("。") + message->text());
    // It comes up while the user may be clicking or typing into the page: that input is not an answer.
    new TInputDelay(this);
}
