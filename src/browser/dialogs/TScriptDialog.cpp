#include "TScriptDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "TInputDelay.h"
#include "TQuestionLayout.h"
#include "TSkinCaption.h"

TScriptDialog::TScriptDialog(Kind kind, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_message(new QLabel(this))
    , m_address(new QPlainTextEdit(this))
    , m_remark(new QLabel(this))
    , m_prompt(new QLineEdit(this))
    , m_suppress(new QCheckBox(QStringLiteral("禁止此页再显示对话框"), this))
    , m_buttons(new QDialogButtonBox(this))
{
    TQuestionLayout question(this);

    m_message->setObjectName(QStringLiteral("Label_Message"));
    m_address->setObjectName(QStringLiteral("Edit_Address"));
    m_remark->setObjectName(QStringLiteral("Label_Remark"));
    m_prompt->setObjectName(QStringLiteral("Edit_Prompt"));
    m_suppress->setObjectName(QStringLiteral("CheckBox_Suppress"));
    m_buttons->setObjectName(QStringLiteral("ButtonBox"));

    // The page's text is shown as it is, never as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QFont captionFont = TSkinCaption::captionFont(font());
    m_messageMinWidth = qMax(280, QFontMetrics(captionFont).horizontalAdvance(windowTitle()) + 40);
    m_message->setMinimumWidth(m_messageMinWidth);
    m_message->setMaximumWidth(MessageMaxWidth);

    m_address->setReadOnly(true);
    m_address->setWordWrapMode(QTextOption::WrapAnywhere);
    m_address->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Read, not a stop for the keyboard between the message and the buttons.
    m_address->setFocusPolicy(Qt::NoFocus);
    m_address->setAccessibleName(QStringLiteral("地址"));
    m_remark->setTextFormat(Qt::PlainText);
    m_remark->setWordWrap(true);
    m_remark->setMinimumWidth(m_messageMinWidth);
    m_remark->setMaximumWidth(MessageMaxWidth);

    question.makeIcon(kind == Alert ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxQuestion);

    const QString okText = kind == LeavePage ? QStringLiteral("离开")
        : kind == ReloadPage                  ? QStringLiteral("重新加载")
        : kind == OpenOutside                 ? QStringLiteral("打开")
                                              : QStringLiteral("确定");
    QPushButton *ok = m_buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    QPushButton *cancel = kind == Alert ? nullptr : m_buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Starting another program is never what a stray Enter does.
    QPushButton *preferred = kind == OpenOutside ? cancel : ok;
    preferred->setDefault(true);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    question.layOut({m_message, m_address, m_remark, m_prompt}, {m_suppress}, m_buttons);

    m_address->setVisible(false);
    m_remark->setVisible(false);
    m_prompt->setVisible(kind == Prompt);
    m_suppress->setVisible(false);
    if (kind == Prompt)
        m_prompt->setFocus(Qt::OtherFocusReason);
    else
        preferred->setFocus(Qt::OtherFocusReason);
    // The page can raise this question from a click or a key: the same click or key, or the next,
    // must not answer it.
    if (kind == OpenOutside)
        new TInputDelay(this);
}

void TScriptDialog::setMessage(const QString &text)
{
    // A screen reader reads the message, a label of the alert, as the dialog appears; the prompt's
    // field is named by it, as QInputDialog's is.
    m_message->setText(text);
    TQuestionLayout::fitWrapped(m_message, m_messageMinWidth, MessageMaxWidth);
    m_prompt->setAccessibleName(text);
    describe();
}
QString TScriptDialog::message() const { return m_message->text(); }

void TScriptDialog::setAddress(const QString &address, const QString &remark)
{
    m_address->setPlainText(address);
    m_address->setVisible(true);
    m_remark->setText(remark);
    TQuestionLayout::fitWrapped(m_remark, m_messageMinWidth, MessageMaxWidth);
    m_remark->setVisible(!remark.isEmpty());
    // As wide as the address, up to the message's widest, and as high as it is wrapped, up to a
    // few lines.
    const QFontMetrics metrics(m_address->font());
    const int margins = 2 * (int(m_address->document()->documentMargin()) + m_address->frameWidth());
    const int width = qBound(m_messageMinWidth, metrics.horizontalAdvance(address) + margins + 2, MessageMaxWidth);
    const int wrapped = metrics.boundingRect(QRect(0, 0, width - margins, 1 << 20), Qt::TextWrapAnywhere, address).height();
    m_address->setFixedSize(width, qMin(wrapped, 6 * metrics.lineSpacing()) + margins + 2);
    describe();
}

QString TScriptDialog::address() const { return !m_address->isHidden() ? m_address->toPlainText() : QString(); }

void TScriptDialog::describe()
{
    // A screen reader reads the alert's labels (the message, the remark) as it appears; the
    // address is in a text box, which it would not read: that is the description. Nothing twice.
    setAccessibleDescription(!m_address->isHidden() ? m_address->toPlainText() : QString());
}

void TScriptDialog::setPromptText(const QString &text)
{
    m_prompt->setText(text);
    m_prompt->selectAll();
}

QString TScriptDialog::promptText() const { return m_prompt->text(); }

void TScriptDialog::offerSuppression(bool offer)
{
    m_suppressOffered = offer;
    m_suppress->setVisible(offer);
}

bool TScriptDialog::suppressionChosen() const { return m_suppressOffered && m_suppress->isChecked(); }
