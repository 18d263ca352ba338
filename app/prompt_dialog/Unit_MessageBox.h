#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "ModalResult.h"
#include "TOpenDialogs.h"
#include "TScreenCentring.h"

namespace Ui {
class TForm_MessageBox;
}
class TRzBitBtn;
class TRzLabel;

// The OK/Cancel question box. Built afresh for every question by ShowMessageBox.
class TForm_MessageBox final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_MessageBox)

public:
    explicit TForm_MessageBox(QWidget *parent = nullptr);
    ~TForm_MessageBox() override;

    TRzLabel *Label_Tip() const;
    TRzBitBtn *RzBitBtn_Ok() const;
    TRzBitBtn *RzBitBtn_Cancel() const;

    int modalResult() const { return m_modalResult; }
    // Setting OK or Cancel ends the modal wait; the first result set wins.
    void setModalResult(int result);

    void done(int result) override;

    // For the questions at start: buttons of their own texts (OK's may stand alone), and room
    // for a message longer than the exit question (a folder's name).
    void setButtonTexts(const QString &okText, const QString &cancelText);
    void fitMessage();

protected:
    void FormCreate();
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setKeyPreview(bool on);

    std::unique_ptr<Ui::TForm_MessageBox> ui;
    int m_modalResult = mrNone;
    TScreenCentring m_centring{this};
};

// The dialog of the call in progress, or null between calls.
extern QPointer<TForm_MessageBox> Form_MessageBox;

// Asks `Msg` as a modal OK/Cancel question; true only when the user answers OK.
// Only one question is open at a time: asking the same question again while it is open waits for
// that question's answer instead of stacking a second dialog; any other question meanwhile is
// answered Cancel without being shown.
bool ShowMessageBox(const QString &Msg);
// Asked for the windows `dialogs` serves, which know the box as `kind` while it is open (their exit
// question holds their pages, see TOpenDialogs). Asking their exit question again while it is open
// waits for its answer; any other question meanwhile is answered Cancel without being shown.
bool ShowMessageBox(const QString &Msg, TOpenDialogs *dialogs, TOpenDialogs::Kind kind);
// The same box for the questions asked before the main window is there, with buttons of their own
// texts (`OkText` answers true); with an empty `CancelText` it is a notice with the one button.
// Asked while the main window is there, `dialogs` knows it as one of its questions.
bool ShowMessageBox(const QString &Msg, const QString &OkText, const QString &CancelText,
                    TOpenDialogs *dialogs = nullptr);
