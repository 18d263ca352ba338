#include "TForm_Downloads.h"

#include <QDir>
#include <QFileInfo>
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

void TForm_Downloads::add(QWebEngineDownloadRequest *download, const QString &target)
{
    // A resumed download replaces its row.
    for (QWidget *old : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (old->property("downloadId").isValid() && old->property("downloadId").toUInt() == download->id()) {
            m_rows->removeWidget(old);
            old->deleteLater();
        }
    auto *row = new QWidget(this);
    row->setProperty("downloadId", download->id());
    row->setProperty("download", QVariant::fromValue(static_cast<QObject *>(download)));
    auto *name = new QLabel(QFileInfo(target).fileName(), row);
    name->setTextFormat(Qt::PlainText);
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
            // The text follows once the file has its name (setSaved).
            bar->setRange(0, 100);
            bar->setValue(100);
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
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, state, update);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, state, update);
    connect(download, &QWebEngineDownloadRequest::stateChanged, state, update);
    // A failure must not go unseen behind the main window.
    connect(download, &QWebEngineDownloadRequest::interruptReasonChanged, this, [this] {
        show();
        raise();
    });
    connect(cancel, &QPushButton::clicked, download, &QWebEngineDownloadRequest::cancel);
    update();

    show();
    raise();
}

void TForm_Downloads::setSaved(const QWebEngineDownloadRequest *download, const QString &path)
{
    if (QLabel *state = stateLabel(download))
        state->setText(QStringLiteral("已保存到 ") + QDir::toNativeSeparators(path));
}

void TForm_Downloads::setSaveFailed(const QWebEngineDownloadRequest *download, const QString &partial)
{
    QLabel *state = stateLabel(download);
    if (!state)
        return;
    state->setStyleSheet(QStringLiteral("color: #b00000;"));
    state->setText(QStringLiteral("无法以所选名称保存，文件已保存为 ") + QDir::toNativeSeparators(partial));
    show();
    raise();
}

QLabel *TForm_Downloads::stateLabel(const QWebEngineDownloadRequest *download) const
{
    for (QWidget *row : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (row->property("download").value<QObject *>() == download)
            return row->findChild<QLabel *>(QStringLiteral("Label_State"));
    return nullptr;
}

QString TForm_Downloads::stateText(const QWebEngineDownloadRequest *download) const
{
    const QLabel *state = stateLabel(download);
    return state ? state->text() : QString();
}
