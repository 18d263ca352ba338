#pragma once

#include <QPrintDialog>

class QLabel;
class TPrintServer;

// Qt's print dialog, whose Print asks the print server first, off the GUI thread: Qt's own accept
// asks the server for the chosen printer on the GUI thread and would wait as long as the server
// does. While the server does not answer, the dialog says so and stays usable: the user can wait,
// choose printing to a file, or cancel. Choices the engine's PDF job cannot carry out are not
// offered: reversed order for a file (the file is the engine's PDF as it is).
class TPrintDialog final : public QPrintDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPrintDialog)

public:
    // `printer` must have been made after `server` answered.
    TPrintDialog(QPrinter *printer, TPrintServer *server, QWidget *parent);

    void accept() override;

    // The text Qt's dialog gives its file printer.
    static QString fileEntryText();

private:
    bool toFile() const;
    void serverAnswered(int state);
    void showNotAnswering();
    void printerChosen();

    TPrintServer *m_server;
    QLabel *m_note;
    bool m_waiting = false;
    // The guard cut Qt's own question to the server loose: asked again until it answers.
    bool m_serverDown = false;
};
