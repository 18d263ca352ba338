#pragma once

#include <QPrintDialog>

class QLabel;
class TPrintServer;

// Qt's print dialog, whose Print and printer box ask the print server first, off the GUI thread:
// Qt's own accept, and its handling of another printer picked, ask the server for that printer on
// the GUI thread and would wait as long as the server does. While the server does not answer, the dialog says so and stays usable: the user can wait,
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
    void printerPicked(int index);
    // Lets Qt's dialog take the printer picked: it asks the server for it now.
    void applyPrinter(int index);
    // The choices that belong to a printer, not to be made for the old one while the new one waits.
    void setPrinterChoicesEnabled(bool enabled);

    TPrintServer *m_server;
    QLabel *m_note;
    bool m_waiting = false;
    // The guard cut Qt's own question to the server loose: asked again until it answers.
    bool m_serverDown = false;
    // Qt's own handler of the printer box, which hears of a printer picked only once the server
    // answered; null where it could not be found (the guard still bounds its wait).
    QObject *m_printerWidget = nullptr;
    int m_pendingPrinter = -1;
};
