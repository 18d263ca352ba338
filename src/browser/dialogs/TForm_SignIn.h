#pragma once

#include <QDialog>

class QAuthenticator;
class QLabel;
class QLineEdit;
class QUrl;

// The sign-in question for a server's HTTP authentication challenge (Basic, Digest). What the
// user types goes to the engine only: it is not logged, shown again or stored by the program.
class TForm_SignIn final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_SignIn)

public:
    explicit TForm_SignIn(QWidget *parent = nullptr);

    // Asks for `url` over the window of `page`, which waits; fills `authenticator`, or makes it
    // null (the engine's answer to Cancel).
    static void Ask(QWidget *page, const QUrl &url, QAuthenticator *authenticator);
    // The same for the proxy `proxyHost` that the page's request for `url` goes through. The engine
    // keeps what the user gave for that proxy in memory for the rest of the run, and asks again
    // only when the proxy refuses it.
    static void AskForProxy(QWidget *page, const QUrl &url, const QString &proxyHost, QAuthenticator *authenticator);

    QLineEdit *Edit_User() const { return m_user; }
    QLineEdit *Edit_Password() const { return m_password; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    static void run(QWidget *page, const QString &message, QAuthenticator *authenticator);

    QLabel *m_message = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
};
