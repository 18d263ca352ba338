/*
 * Asks for a user name and password over a page's window and hands the answer back through the
 * caller's QAuthenticator. Ask and AskForProxy first check with TOpenDialogs whether the page may
 * raise anything, then build the message and pass it to run, which waits for the answer. Refusal,
 * Cancel and a dialog destroyed while open end alike: the authenticator is overwritten with a null
 * one.
 */
#include "TForm_SignIn.h"

#include <QAuthenticator>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "PageDialog.h"
#include "TOpenDialogs.h"

TForm_SignIn::TForm_SignIn(QWidget *parent)
    : QDialog(parent)
    , m_message(new QLabel(this))
    , m_user(new QLineEdit(this))
    , m_password(new QLineEdit(this))
{
    setObjectName(QStringLiteral("Form_SignIn"));
    setWindowTitle(QStringLiteral("登录"));
    m_message->setObjectName(QStringLiteral("Label_Message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_user->setObjectName(QStringLiteral("Edit_User"));
    m_password->setObjectName(QStringLiteral("Edit_Password"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("用户名："), m_user);
    fields->addRow(QStringLiteral("密码："), m_password);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

// run sets the message after construction, so its text is read here, when the dialog appears,
// rather than in the constructor.
void TForm_SignIn::showEvent(QShowEvent *event)
{
    // Who asks is what a screen reader says of the window with its title ("登录 dialog"): its
    // description, since a dialog's labels are read only when they have three words or more.
    setAccessibleDescription(m_message->text());
    QDialog::showEvent(event);
}

void TForm_SignIn::Ask(QWidget *page, const QUrl &url, QAuthenticator *authenticator)
{
    if (!TOpenDialogs::mayRaiseOver(page)) {
        *authenticator = QAuthenticator();
        return;
    }
    // The realm is the server's text: shown as plain text, never as markup.
    const QString realm = authenticator->realm();
    // The two-argument arg() fills both places in one pass, so a realm that itself contains "%1"
    // is shown literally and not replaced by the host.
    run(page,
        realm.isEmpty() ? QStringLiteral("%1 要求登录。").arg(url.host())
                        : QStringLiteral("%1 要求登录：%2").arg(url.host(), realm),
        authenticator);
}

void TForm_SignIn::AskForProxy(QWidget *page, const QUrl &url, const QString &proxyHost,
                               QAuthenticator *authenticator)
{
    if (!TOpenDialogs::mayRaiseOver(page)) {
        *authenticator = QAuthenticator();
        return;
    }
    const QString realm = authenticator->realm();
    // The realm is the proxy's, next to it: after the site it read as the site's.
    run(page,
        realm.isEmpty() ? QStringLiteral("代理服务器 %1 要求登录，才能访问 %2。").arg(proxyHost, url.host())
                        : QStringLiteral("代理服务器 %1（%2）要求登录，才能访问 %3。").arg(proxyHost, realm, url.host()),
        authenticator);
}

void TForm_SignIn::run(QWidget *page, const QString &message, QAuthenticator *authenticator)
{
    auto dialog = std::make_unique<TForm_SignIn>(page ? page->window() : nullptr);
    dialog->m_message->setText(message);
    // Set before the dialog is shown, this makes the name field the one that has the focus once
    // the window is active.
    dialog->m_user->setFocus();

    QPointer<TForm_SignIn> guard(dialog.get());
    // The wait runs first and guard is tested after it, so ok is false when the parent window took
    // the dialog with it.
    const bool ok = RunPageDialog(dialog.get(), page) == QDialog::Accepted && guard;
    if (!guard) {
        // The dialog is already deleted, so the unique_ptr must give up its pointer or it would
        // delete it a second time.
        dialog.release();
        *authenticator = QAuthenticator();
        return;
    }
    if (ok) {
        authenticator->setUser(dialog->m_user->text());
        authenticator->setPassword(dialog->m_password->text());
    } else {
        *authenticator = QAuthenticator();
    }
    dialog->m_password->clear();
}
