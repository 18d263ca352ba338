#include "TDownloadRow.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QWebEngineDownloadRequest>
#include <utility>

#include "ui_TDownloadRow.h"

namespace {

QString sizeText(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

TDownloadRow::TDownloadRow(QWebEngineDownloadRequest *download, const QString &target, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TDownloadRow>())
    , m_download(download)
    , m_id(download->id())
{
    ui->setupUi(this);
    ui->Label_Name->setText(QFileInfo(target).fileName());
    ui->ProgressBar->setAccessibleName(ui->Label_Name->text());
    // The row takes the keyboard once its 取消 goes, and shows that it has it.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#DownloadRow:focus { border: 1px solid palette(highlight); }"));

    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, &TDownloadRow::showProgress);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, &TDownloadRow::showProgress);
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
            [this](QWebEngineDownloadRequest::DownloadState state) {
                showProgress();
                if (state == QWebEngineDownloadRequest::DownloadInterrupted)
                    Q_EMIT interrupted();
            });
    // The reason may come after the state: the text follows it.
    connect(download, &QWebEngineDownloadRequest::interruptReasonChanged, this, &TDownloadRow::showProgress);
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
    ui->ProgressBar->setRange(0, total > 0 ? 100 : 0);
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
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        ui->Label_State->setText(QStringLiteral("已取消"));
        ended();
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        showFailure(QStringLiteral("下载失败：") + failureText(m_download->interruptReason(), m_download->interruptReasonString()));
        ended();
        break;
    }
    updateAccessibleName();
}

QString TDownloadRow::failureText(int interruptReason, const QString &engineText)
{
    // The engine's reason for a body shorter than the server announced, which Qt names not.
    constexpr int ContentLengthMismatch = 38;
    if (interruptReason == ContentLengthMismatch)
        return QStringLiteral("服务器中断了传输");
    using Reason = QWebEngineDownloadRequest::DownloadInterruptReason;
    switch (Reason(interruptReason)) {
    case QWebEngineDownloadRequest::NetworkFailed:
    case QWebEngineDownloadRequest::NetworkDisconnected:
    case QWebEngineDownloadRequest::ServerFailed:
    case QWebEngineDownloadRequest::ServerBadContent:
    // The engine gives this one too when the server ends the transfer early and the engine's own
    // attempts to go on fail: nobody here cancelled (a cancel is DownloadCancelled).
    case QWebEngineDownloadRequest::UserCanceled:
        return QStringLiteral("服务器中断了传输");
    case QWebEngineDownloadRequest::NetworkTimeout:
        return QStringLiteral("服务器长时间没有响应");
    case QWebEngineDownloadRequest::NetworkServerDown:
    case QWebEngineDownloadRequest::ServerUnreachable:
        return QStringLiteral("无法连接到服务器");
    case QWebEngineDownloadRequest::FileNoSpace:
        return QStringLiteral("磁盘空间不足");
    case QWebEngineDownloadRequest::FileAccessDenied:
        return QStringLiteral("没有写入该文件夹的权限");
    default:
        break;
    }
    // The engine's own text for the rarer reasons.
    return engineText;
}

void TDownloadRow::showFailure(const QString &text)
{
    ui->Label_State->setStyleSheet(QStringLiteral("color: #b00000;"));
    ui->Label_State->setText(text);
}

void TDownloadRow::setSaved(const QString &path)
{
    ui->Label_State->setText(QStringLiteral("已保存到 ") + QDir::toNativeSeparators(path));
    ended();
}

void TDownloadRow::setSaveFailed(const QString &partial)
{
    showFailure(QStringLiteral("无法以所选名称保存，文件已保存为 ") + QDir::toNativeSeparators(partial));
    ended();
    Q_EMIT failed();
}

void TDownloadRow::takeFocus()
{
    if (ui->Button_Cancel->isVisibleTo(this))
        ui->Button_Cancel->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void TDownloadRow::updateAccessibleName()
{
    const QString said = ui->Label_Name->text() + QStringLiteral("，") + ui->Label_State->text();
    setAccessibleName(said);
    ui->Label_State->setAccessibleName(said);
}

void TDownloadRow::ended()
{
    updateAccessibleName();
    // The keyboard on 取消, or to go there when the window comes up, stays on the row.
    const bool onCancel = window()->focusWidget() == ui->Button_Cancel;
    ui->Button_Cancel->hide();
    if (onCancel)
        setFocus(Qt::OtherFocusReason);
    if (std::exchange(m_endAnnounced, true))
        return;
    // Where the row has the keyboard, a screen reader reads it with its new state; otherwise the
    // state is a notification, read as it appears.
    if (!(onCancel && window()->isActiveWindow()) && QAccessible::isActive()) {
        ui->Label_State->hide();
        ui->Label_State->show();
    }
}

QLabel *TDownloadRow::Label_State() const
{
    return ui->Label_State;
}

QString TDownloadRow::stateText() const
{
    return ui->Label_State->text();
}
