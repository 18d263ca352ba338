#pragma once

class QDialog;
class QWidget;

// Shows `dialog` and waits for its answer, as QDialog::exec() does, but without making it modal:
// the window behind it keeps its caption, so it can still be moved, minimised and closed (the
// exit question then asks) while the page waits. Only `page`, the view that is waiting, takes
// no input until the answer is in. Returns the dialog's result; Rejected when the dialog went
// away unanswered (closed with the program, or deleted). The owner of what is open over `page`
// (TOpenDialogs) knows the dialog and the wait while they last.
int RunPageDialog(QDialog *dialog, QWidget *page);

// The same without waiting: shows `dialog` and returns; `page` takes no input until the dialog
// is finished or gone. For questions the caller follows through the dialog's own signals, so that
// nothing waits in a nested loop while the window holding it can close. Its owner knows it is open.
void OpenPageDialog(QDialog *dialog, QWidget *page);

// Set on a dialog that RunPageDialog shows.
inline constexpr char PageModalProperty[] = "quornelPageModal";
