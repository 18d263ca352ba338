/*
 * Stacks one row per download in a non-modal window and brings that window forward when a row is
 * added or reports a failure. Rows are direct children of the dialog, so both the removal of a
 * stale row and the lookup behind stateText walk the child list; no second list has to be kept in
 * step.
 */
#include "TForm_Downloads.h"

#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>

#include "TDownloadRow.h"

TForm_Downloads::TForm_Downloads(QWidget *parent)
    : QDialog(parent)
    , m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("Form_Downloads"));
    setWindowTitle(QStringLiteral("下载"));
    setModal(false);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(m_rows);
    outer->addStretch();
    resize(480, 120);
}

TDownloadRow *TForm_Downloads::add(QWebEngineDownloadRequest *download, const QString &target)
{
    // Gone at once, so that the old row hears nothing more of the request.
    for (TDownloadRow *old : findChildren<TDownloadRow *>(Qt::FindDirectChildrenOnly))
        if (old->downloadId() == download->id())
            delete old;
    // The dialog as parent is what lets findChildren see this row later.
    auto *row = new TDownloadRow(download, target, this);
    m_rows->addWidget(row);
    connect(row, &TDownloadRow::failed, this, &TForm_Downloads::comeForward);
    comeForward();
    return row;
}

TDownloadRow *TForm_Downloads::rowOf(const QWebEngineDownloadRequest *download) const
{
    for (TDownloadRow *row : findChildren<TDownloadRow *>(Qt::FindDirectChildrenOnly))
        if (row->download() == download)
            return row;
    return nullptr;
}

QString TForm_Downloads::stateText(const QWebEngineDownloadRequest *download) const
{
    // A download without a row gives a null string.
    const TDownloadRow *found = rowOf(download);
    return found ? found->stateText() : QString();
}

void TForm_Downloads::comeForward()
{
    show();
    raise();
}
