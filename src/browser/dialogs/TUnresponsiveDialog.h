#pragma once

#include <QDialog>

class QPushButton;

// The question a browser asks about a page that has stopped answering: wait for it, or load it
// again. Captioned with the application's title and carrying its icon, like the page's own dialogs.
// Wait is the default: nothing is lost by it.
class TUnresponsiveDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TUnresponsiveDialog)

public:
    explicit TUnresponsiveDialog(QWidget *parent = nullptr);

    QPushButton *Button_Wait() const { return m_wait; }
    QPushButton *Button_Reload() const { return m_reload; }

Q_SIGNALS:
    void reloadRequested();

private:
    QPushButton *m_wait = nullptr;
    QPushButton *m_reload = nullptr;
};
