/*
 * Keeps one row per download in a non-modal window, refreshed by the request's own signals. Adding
 * a download builds its row, tags it with the download's id and pointer, and connects one closure
 * that redraws the row from the request's current state. The id lets a resumed download replace
 * its earlier row, and the pointer lets the state text be looked up. No separate list is kept: the
 * child widgets and their properties are the only record.
 */
#include "TForm_Downloads.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>


namespace {

QString sizeText(qint64 bytes)
{
    // Units step by 1024, with one decimal: 1536 bytes reads as 1.5 kilobytes.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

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

void TForm_Downloads::add(QWebEngineDownloadRequest *download)
{
    // A resumed download replaces its row.
    for (QWidget *old : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (old->property("downloadId").isValid() && old->property("downloadId").toUInt() == download->id()) {
            m_rows->removeWidget(old);
            old->deleteLater();
        }
    auto *row = new QWidget(this);
    row->setProperty("downloadId", download->id());
    // Stored as a plain QObject pointer, the type stateText reads back and compares.
    row->setProperty("download", QVariant::fromValue(static_cast<QObject *>(download)));
    auto *name = new QLabel(download->downloadFileName(), row);
    auto *bar = new QProgressBar(row);
    auto *state = new QLabel(row);
    state->setObjectName(QStringLiteral("Label_State"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), row);
    auto *grid = new QVBoxLayout(row);
    auto *line = new QHBoxLayout;
    line->addWidget(name, 1);
    line->addWidget(cancel);
    grid->addLayout(line);
    grid->addWidget(bar);
    grid->addWidget(state);
    m_rows->addWidget(row);

    auto update = [download, bar, state, cancel] {
        const qint64 total = download->totalBytes();
        const qint64 received = download->receivedBytes();
        // An unknown total gives the range 0 to 0, which Qt draws as a busy bar. Otherwise the bar
        // counts percent, since its int range could not hold large byte counts: 512 of 2048 bytes
        // gives 25.
        bar->setRange(0, total > 0 ? 100 : 0);
        if (total > 0)
            bar->setValue(int(received * 100 / total));
        switch (download->state()) {
        case QWebEngineDownloadRequest::DownloadRequested:
        case QWebEngineDownloadRequest::DownloadInProgress:
            state->setText(total > 0 ? sizeText(received) + QStringLiteral(" / ") + sizeText(total)
                                     : sizeText(received));
            break;
        case QWebEngineDownloadRequest::DownloadCompleted:
            // The total may never have become known, so the busy range is replaced before the bar
            // is filled.
            bar->setRange(0, 100);
            bar->setValue(100);
            state->setText(QStringLiteral("已保存到 ")
                           + QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
            cancel->hide();
            break;
        case QWebEngineDownloadRequest::DownloadCancelled:
            state->setText(QStringLiteral("已取消"));
            cancel->hide();
            break;
        case QWebEngineDownloadRequest::DownloadInterrupted:
            state->setStyleSheet(QStringLiteral("color: #b00000;"));
            state->setText(QStringLiteral("下载失败：") + download->interruptReasonString());
            cancel->hide();
            break;
        }
    };
    // With the label as context, these connections end when the row is deleted, so the closure
    // cannot touch widgets that are gone.
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, state, update);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, state, update);
    connect(download, &QWebEngineDownloadRequest::stateChanged, state, update);
    // A failure must not go unseen behind the main window.
    connect(download, &QWebEngineDownloadRequest::interruptReasonChanged, this, [this] {
        show();
        raise();
    });
    connect(cancel, &QPushButton::clicked, download, &QWebEngineDownloadRequest::cancel);
    // Fills the row at once instead of leaving it blank until the first signal.
    update();

    show();
    raise();
}

QString TForm_Downloads::stateText(const QWebEngineDownloadRequest *download) const
{
    for (QWidget *row : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (row->property("download").value<QObject *>() == download)
            if (auto *state = row->findChild<QLabel *>(QStringLiteral("Label_State")))
                return state->text();
    // Empty when no row belongs to this download.
    return {};
}
