#include "TPrintHandler.h"

#include <QAction>
#include <QEventLoop>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QWebEngineView>

#include "PageDialog.h"
#include "TBrowserKeys.h"
#include "TPageHold.h"

TPrintHandler::TPrintHandler(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    connect(view->page(), &QWebEnginePage::printRequested, this, &TPrintHandler::showPreview);
    connect(TBrowserKeys::addKeyAction(view, {QKeySequence(QKeySequence::Print)}), &QAction::triggered, this,
            &TPrintHandler::showPreview);
}

void TPrintHandler::showPreview()
{
    // The preview and the engine's printing both run nested loops: one print at a time.
    if (m_busy || TPageHold::active())
        return;
    QScopedValueRollback busy(m_busy, true);

    QPrinter printer(QPrinter::HighResolution);
    auto dialog = std::make_unique<QPrintPreviewDialog>(&printer, m_view->window());
    dialog->setObjectName(QStringLiteral("PrintPreview"));
    connect(dialog.get(), &QPrintPreviewDialog::paintRequested, this, &TPrintHandler::printDocument);
    RunPageDialog(dialog.get(), m_view);
}

bool TPrintHandler::printDocument(QPrinter *printer)
{
    bool ok = false;
    QEventLoop loop;
    connect(m_view, &QWebEngineView::printFinished, &loop, [&ok, &loop](bool success) {
        ok = success;
        loop.quit();
    });
    m_view->print(printer);
    loop.exec();
    return ok;
}
