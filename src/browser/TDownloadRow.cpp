/*
 * Shows one engine download as a progress bar, a state text and a cancel button, and passes on the
 * few events its owner needs. Signals about bytes or state lead to showProgress(), which reads the
 * request afresh and redraws the row from it. Completion alone leaves the text open: the owner
 * then calls setSaved() or setSaveFailed() to fill it in.
 */
#include "TDownloadRow.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QWebEngineDownloadRequest>

#include "ui_TDownloadRow.h"

namespace {

// Counts in steps of 1024 with one decimal, in the default locale: 1536 bytes come out as 1.5 kB.
QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

// The id is copied so that downloadId() still answers once the request is gone and m_download has
// become null.
TDownloadRow::TDownloadRow(QWebEngineDownloadRequest *download, const QString &target, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TDownloadRow>())
    , m_download(download)
    , m_id(download->id())
{
    ui->setupUi(this);
    ui->Label_Name->setText(QFileInfo(target).fileName());

    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, &TDownloadRow::showProgress);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, &TDownloadRow::showProgress);
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
            [this](QWebEngineDownloadRequest::DownloadState state) {
                // Runs before the signal, so a listener that reads stateText() already finds the
                // reason.
                showProgress();
                if (state == QWebEngineDownloadRequest::DownloadInterrupted)
                    Q_EMIT interrupted();
            });
    connect(download, &QWebEngineDownloadRequest::interruptReasonChanged, this, &TDownloadRow::failed);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this] {
        if (m_download && m_download->isFinished())
            Q_EMIT finished();
    });
    connect(ui->Button_Cancel, &QPushButton::clicked, download, &QWebEngineDownloadRequest::cancel);
    showProgress();
}

TDownloadRow::~TDownloadRow() = default;

void TDownloadRow::showProgress()
{
    if (!m_download)
        return;
    const qint64 total = m_download->totalBytes();
    const qint64 received = m_download->receivedBytes();
    // A range of 0 to 0 turns the bar into a busy indicator, used while the total is unknown.
    ui->ProgressBar->setRange(0, total > 0 ? 100 : 0);
    // Multiplying first keeps the integer division useful: 1500 of 6000 bytes gives 150000 / 6000
    // = 25, while 1500 / 6000 would give 0.
    if (total > 0)
        ui->ProgressBar->setValue(int(received * 100 / total));
    switch (m_download->state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        ui->Label_State->setText(total > 0 ? sizeText(received) + QStringLiteral(" / ") + sizeText(total)
                                           : sizeText(received));
        break;
    case QWebEngineDownloadRequest::DownloadCompleted:
        // The text follows once the file has its name (setSaved).
        ui->ProgressBar->setRange(0, 100);
        ui->ProgressBar->setValue(100);
        ui->Button_Cancel->hide();
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        ui->Label_State->setText(QStringLiteral("已取消"));
        ui->Button_Cancel->hide();
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        showFailure(QStringLiteral("下载失败：") + m_download->interruptReasonString());
        ui->Button_Cancel->hide();
        break;
    }
}

void TDownloadRow::showFailure(const QString &text)
{
    ui->Label_State->setStyleSheet(QStringLiteral("color: #b00000;"));
    ui->Label_State->setText(text);
}

void TDownloadRow::setSaved(const QString &path)
{
    ui->Label_State->setText(QStringLiteral("已保存到 ") + QDir::toNativeSeparators(path));
}

// The engine counts this download as completed, so failed() is emitted here, after the text is
// set.
void TDownloadRow::setSaveFailed(const QString &partial)
{
    showFailure(QStringLiteral("无法以所选名称保存，文件已保存为 ") + QDir::toNativeSeparators(partial));
    Q_EMIT failed();
}

QString TDownloadRow::stateText() const
{
    return ui->Label_State->text();
}
