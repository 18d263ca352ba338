#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QVariant>
#include <memory>

#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "WindowDriver.h"

// The main window on the host test pages (tests/pages/host, served from 127.0.0.1), for the tests
// of what the embedded browser's host gives the page: its dialogs, its view, its menus.
class HostPageFixture final
{
    Q_DISABLE_COPY_MOVE(HostPageFixture)

public:
    HostPageFixture() = default;
    ~HostPageFixture();

    // Serves the pages and shows the main window maximised on dialogs.html; false when it did not load.
    bool start();
    // Before each test: no answers pending, the window active.
    void prepare();

    // Loads a page of the folder and waits for that load; false when it failed.
    bool open(const QString &page);
    QVariant evaluate(const QString &script);
    // A point in the page, in screen coordinates (for real clicks).
    QPoint pagePointToGlobal(const QPoint &pagePoint) const;

    TForm_Main *form() const { return m_form.get(); }
    LoopbackServer &server() { return m_server; }
    WindowDriver &driver() { return m_driver; }

    // The dialogs that take the activation while the code under test waits in them: each new
    // active QDialog other than the exit question gets the next action; dialogs beyond the list
    // are rejected.
    static WindowDriver::Plan dialogAnswers(const QList<WindowDriver::Action> &actions);
    // The program's icon as the desktop shows it in a caption.
    static QImage appIcon16();

private:
    LoopbackServer m_server;
    std::unique_ptr<TForm_Main> m_form;
    WindowDriver m_driver;
};
