#include "TUnresponsiveDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "TInputDelay.h"
#include "TQuestionLayout.h"

TUnresponsiveDialog::TUnresponsiveDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_Unresponsive"));
    TQuestionLayout question(this);

    auto *title = new QLabel(QStringLiteral("页面无响应"), this);
    title->setObjectName(QStringLiteral("Label_Title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *message = new QLabel(QStringLiteral("您可以等待它恢复响应，或重新加载此页面。"), this);
    message->setObjectName(QStringLiteral("Label_Message"));
    message->setWordWrap(true);
    message->setMinimumWidth(280);

    question.makeIcon(QStyle::SP_MessageBoxWarning);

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

    question.layOut({title, message}, {}, buttons);
    m_wait->setFocus(Qt::OtherFocusReason);
    // A screen reader reads an alert's labels as it appears: no description besides, which it read
    // a second time.
    // It comes up while the user may be clicking or typing into the page: that input is not an answer.
    new TInputDelay(this);
}
