#include "Unit_MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>

#include "AppInfo.h"
#include "TDialogCaptionHook.h"
#include "TNoWindowManager.h"
#include "TRzBitBtn.h"
#include "TRzLabel.h"
#include "ui_Unit_MessageBox.h"

QPointer<TForm_MessageBox> Form_MessageBox;

TForm_MessageBox::TForm_MessageBox(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TForm_MessageBox>())
{
    ui->setupUi(this);
    // A fixed dialog frame with a caption but no caption buttons and no window menu; above all windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(342, 173);
    setKeyPreview(true);
    // Not a standard dialog box: page dialog caption rewriting leaves it alone.
    TDialogCaptionHook::keepOwnCaption(this);
    FormCreate();
}

TForm_MessageBox::~TForm_MessageBox() = default;

TRzLabel *TForm_MessageBox::Label_Tip() const { return ui->Label_Tip; }
TRzBitBtn *TForm_MessageBox::RzBitBtn_Ok() const { return ui->RzBitBtn_Ok; }
TRzBitBtn *TForm_MessageBox::RzBitBtn_Cancel() const { return ui->RzBitBtn_Cancel; }

void TForm_MessageBox::FormCreate()
{
    setWindowTitle(AppTitle);
}

void TForm_MessageBox::setKeyPreview(bool on)
{
    for (QWidget *child : findChildren<QWidget *>()) {
        if (on)
            child->installEventFilter(this);
        else
            child->removeEventFilter(this);
    }
}

void TForm_MessageBox::setModalResult(int result)
{
    if (m_modalResult != mrNone || result == mrNone)
        return;
    m_modalResult = result;
    QDialog::done(result);
}

void TForm_MessageBox::done(int result)
{
    setModalResult(result);
}

void TForm_MessageBox::setButtonTexts(const QString &okText, const QString &cancelText)
{
    ui->RzBitBtn_Ok->setText(okText);
    ui->RzBitBtn_Cancel->setText(cancelText);
    if (cancelText.isEmpty()) {
        ui->RzBitBtn_Cancel->hide();
        ui->RzBitBtn_Ok->move((width() - ui->RzBitBtn_Ok->width()) / 2, ui->RzBitBtn_Ok->y());
    }
}

void TForm_MessageBox::fitMessage()
{
    QLabel *label = ui->Label_Tip;
    const int extra = qMax(0, label->heightForWidth(label->width()) - label->height());
    if (extra == 0)
        return;
    label->resize(label->width(), label->height() + extra);
    for (QWidget *button : {static_cast<QWidget *>(ui->RzBitBtn_Ok), static_cast<QWidget *>(ui->RzBitBtn_Cancel)})
        button->move(button->x(), button->y() + extra);
    setFixedSize(width(), height() + extra);
}

void TForm_MessageBox::FormKeyDown(int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Escape)
        setModalResult(mrCancel);
    else if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        setModalResult(mrOk);
}

bool TForm_MessageBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // The focused button answers its own key first; the window previews everything else.
        const bool buttonTakesIt = qobject_cast<TRzBitBtn *>(watched)
            && TRzBitBtn::isButtonKey(keyEvent->key(), keyEvent->modifiers());
        if (!buttonTakesIt) {
            int key = keyEvent->key();
            FormKeyDown(key, keyEvent->modifiers());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_MessageBox::keyPressEvent(QKeyEvent *event)
{
    // Keys that reach the window itself (no child has the focus) get the same preview.
    if (event->spontaneous() || !focusWidget()) {
        int key = event->key();
        FormKeyDown(key, event->modifiers());
    }
    event->ignore();
}

void TForm_MessageBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_centring.shown();
    (ui->RzBitBtn_Cancel->isHidden() ? ui->RzBitBtn_Ok : ui->RzBitBtn_Cancel)->setFocus(Qt::OtherFocusReason);
}

bool TForm_MessageBox::event(QEvent *event)
{
    const bool result = QDialog::event(event);
    m_centring.handle(event);
    return result;
}

void TForm_MessageBox::closeEvent(QCloseEvent *event)
{
    // Closing the box any other way is a Cancel.
    setModalResult(mrCancel);
    QDialog::closeEvent(event);
}

bool ShowMessageBox(const QString &Msg)
{
    if (Form_MessageBox) {
        if (Form_MessageBox->Label_Tip()->text() != Msg)
            return false;
        return TOpenDialogs::answerOf(Form_MessageBox) == mrOk;
    }

    return ShowMessageBox(Msg, QString(), QString());
}

namespace {

bool ask(const QString &Msg, const QString &OkText, const QString &CancelText, TOpenDialogs *dialogs,
         TOpenDialogs::Kind kind)
{
    // Another question is open: this one is answered as cancelled (see above).
    if (Form_MessageBox)
        return false;
    auto dialog = std::make_unique<TForm_MessageBox>();
    Form_MessageBox = dialog.get();
    dialog->Label_Tip()->setText(Msg);
    if (!OkText.isEmpty()) {
        dialog->setButtonTexts(OkText, CancelText);
        dialog->fitMessage();
    }
    // Where the keyboard was: the window asked from or, when its page waits on a dialog over it,
    // that dialog (the user reached past it for the window's caption).
    QPointer<QWidget> before = QApplication::activeWindow();
    if (dialogs) {
        if (QDialog *waiting = dialogs->pageDialogOver(before))
            before = waiting;
        dialogs->opened(dialog.get(), kind);
    }
    const int result = dialog->exec();
    // The box has no opener for the window manager to give the keyboard back to. (OK on the exit
    // question closes every window.)
    if (kind != TOpenDialogs::Kind::ExitQuestion || result != mrOk)
        TNoWindowManager::giveKeyboardBack(before);
    // Something may have destroyed the dialog while it was open; then it is not ours to delete.
    if (!Form_MessageBox)
        (void)dialog.release();
    // The reference clears itself when the dialog is destroyed, on every path out of here.
    return result == mrOk;
}

} // namespace

bool ShowMessageBox(const QString &Msg, TOpenDialogs *dialogs, TOpenDialogs::Kind kind)
{
    if (!dialogs)
        return ShowMessageBox(Msg);
    // Known by the dialog itself, whatever else says the same words.
    if (QDialog *open = dialogs->exitQuestion(); open && kind == TOpenDialogs::Kind::ExitQuestion)
        return dialogs->waitForAnswer(open, TOpenDialogs::Wait::Question) == mrOk;
    return ask(Msg, QString(), QString(), dialogs, kind);
}

bool ShowMessageBox(const QString &Msg, const QString &OkText, const QString &CancelText, TOpenDialogs *dialogs)
{
    return ask(Msg, OkText, CancelText, dialogs, TOpenDialogs::Kind::Question);
}
