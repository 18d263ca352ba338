#pragma once

#include <QUrl>
#include <memory>

#include "Main_Frm.h"

class QWebEnginePage;

// The main window on a test page, and the page driven from the test.
namespace BrowserFixture {

// Shows the main window maximised on `url`, waits for the page, and gives it the keyboard.
// Null when the page did not load.
std::unique_ptr<TForm_Main> openMainWindow(const QUrl &url);

// Waits for the page's next load; true when it loaded.
bool waitForLoad(QWebEnginePage *page, int timeoutMs = 15000);

// Runs JavaScript in the page and waits for its result.
QVariant evaluate(QWebEnginePage *page, const QString &script);

// The centre of a widget, in screen coordinates (for real clicks).
QPoint centreOf(const QWidget *widget);

} // namespace BrowserFixture
