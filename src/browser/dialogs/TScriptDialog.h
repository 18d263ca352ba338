#pragma once

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// One question from a page (alert, confirm, prompt, the leave-page question and its form for a
// reload, or whether an address may go to a program outside the window), as a plain dialog captioned with the application's title
// and carrying its icon.
class TScriptDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TScriptDialog)

public:
    enum Kind { Alert, Confirm, Prompt, LeavePage, OpenOutside, ReloadPage };
    Q_ENUM(Kind)

    explicit TScriptDialog(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setMessage(const QString &text);
    QString message() const;
    // For a question about an address: the address shown whole under the message, in a box of its
    // own that wraps it at any character (an address has no spaces to wrap at) and scrolls when it
    // is very long, then `remark`.
    void setAddress(const QString &address, const QString &remark);
    QString address() const;
    void setPromptText(const QString &text);
    QString promptText() const;

    // The "don't let this page show more dialogs" choice, offered when a page keeps asking.
    void offerSuppression(bool offer);
    bool suppressionChosen() const;

    QLabel *Label_Message() const { return m_message; }
    QPlainTextEdit *Edit_Address() const { return m_address; }
    QLabel *Label_Remark() const { return m_remark; }
    QLineEdit *Edit_Prompt() const { return m_prompt; }
    QCheckBox *CheckBox_Suppress() const { return m_suppress; }
    QDialogButtonBox *ButtonBox() const { return m_buttons; }

private:
    // The texts' widest, beyond which they wrap.
    static constexpr int MessageMaxWidth = 560;

    Kind m_kind;
    // The texts' narrowest: wide enough that the caption shows the whole application title.
    int m_messageMinWidth = 0;
    QLabel *m_message = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLabel *m_remark = nullptr;
    QLineEdit *m_prompt = nullptr;
    QCheckBox *m_suppress = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    bool m_suppressOffered = false;

    void describe();
};
