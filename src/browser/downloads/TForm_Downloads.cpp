#include "TForm_Downloads.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>

#include "TDownloadRow.h"

TForm_Downloads::TForm_Downloads(QWidget *parent)
    : QDialog(parent)
    , m_rows(new QVBoxLayout)
    , m_empty(new QLabel(QStringLiteral("没有下载。"), this))
{
    setObjectName(QStringLiteral("Form_Downloads"));
    setWindowTitle(QStringLiteral("下载"));
    setModal(false);
    auto *outer = new QVBoxLayout(this);
    m_empty->setObjectName(QStringLiteral("Label_Empty"));
    outer->addWidget(m_empty);
    outer->addLayout(m_rows);
    outer->addStretch();
    // Something the keyboard can always go to, besides the rows.
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Button_Close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(480, 120);
}

TDownloadRow *TForm_Downloads::add(QWebEngineDownloadRequest *download, const QString &target)
{
    // Gone at once, so that the old row hears nothing more of the request.
    for (TDownloadRow *old : findChildren<TDownloadRow *>(Qt::FindDirectChildrenOnly))
        if (old->downloadId() == download->id())
            delete old;
    m_empty->hide();
    auto *row = new TDownloadRow(download, target, this);
    m_rows->addWidget(row);
    connect(row, &TDownloadRow::failed, this, &TForm_Downloads::comeForward);
    // A window that comes up for this download has its keyboard on it.
    if (!isVisible())
        row->takeFocus();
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
    const TDownloadRow *found = rowOf(download);
    return found ? found->stateText() : QString();
}

void TForm_Downloads::comeForward()
{
    show();
    raise();
}

void TForm_Downloads::bringForward()
{
    const QList<TDownloadRow *> rows = findChildren<TDownloadRow *>(Qt::FindDirectChildrenOnly);
    if (!isVisible() && !rows.isEmpty())
        rows.last()->takeFocus();
    comeForward();
    activateWindow();
}
