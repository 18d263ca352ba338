#include "TDownloadManager.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "PageDialog.h"
#include "SafeFileName.h"
#include "TBrowserProfile.h"
#include "TDownloadRow.h"
#include "TForm_Downloads.h"
#include "TOpenDialogs.h"
#include "TUserInputWatch.h"
#include "TWebPage.h"
#include "BrowserLog.h"

namespace {

// The engine writes into a file of its own beside the one it is given, named like it with this
// suffix, and renames it when it is done.
const QString EngineWorkSuffix = QStringLiteral(".download");

// "name.ext.part", or "name.ext.N.part", with room for the engine's work suffix: a name the file
// system takes (SafeFileNameMaxBytes) takes the suffixes too, cut short as needed.
QString partialName(const QString &target, int n)
{
    const QFileInfo info(target);
    const QString tail = (n > 0 ? QStringLiteral(".%1").arg(n) : QString()) + TDownloadManager::PartialSuffix;
    const int room = SafeFileNameMaxBytes - int((tail + EngineWorkSuffix).toUtf8().size());
    return info.dir().filePath(FitFileName(info.fileName(), room) + tail);
}

// A name for the file while it is written that nothing else uses, nor its engine's work file,
// so that whatever is found under either is ours to remove.
QString freePartialName(const QString &target)
{
    QString partial = partialName(target, 0);
    for (int n = 1; QFileInfo::exists(partial) || QFileInfo::exists(partial + EngineWorkSuffix); ++n)
        partial = partialName(target, n);
    return partial;
}

void removePartial(const QString &partial)
{
    if (partial.isEmpty())
        return;
    QFile::remove(partial);
    QFile::remove(partial + EngineWorkSuffix);
}

// "name (1).ext": a file that turned up under the target meanwhile is not the user's to lose.
QString freeName(const QString &target)
{
    const QFileInfo info(target);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        const QString tail = QStringLiteral(" (%1)").arg(n) + suffix;
        const QString base = FitFileName(info.completeBaseName(), SafeFileNameMaxBytes - int(tail.toUtf8().size()));
        const QString candidate = info.dir().filePath(base + tail);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

TDownloadManager::TDownloadManager(QWebEngineProfile *profile)
    : QObject(profile)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &TDownloadManager::downloadRequested);
}

TDownloadManager::~TDownloadManager()
{
    shutDown();
}

QString TDownloadManager::startFolder() const
{
    // A folder that has gone since (a removable disk, a share) is not offered again.
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

void TDownloadManager::downloadRequested(QWebEngineDownloadRequest *download)
{
    // The engine hands a resumed download over again (same id): it goes where the user said.
    if (const auto known = m_targets.constFind(download->id()); known != m_targets.cend()) {
        if (known->path.isEmpty()) {
            qCDebug(lcBrowser).noquote() << "download of" << download->url().toString()
                                         << "refused again: the user did not save it";
            download->cancel();
            return;
        }
        save(download, *known);
        return;
    }
    if (const std::optional<QString> why = refusalReason(download)) {
        qCDebug(lcBrowser).noquote() << "download of" << download->url().toString() << "refused:" << *why;
        download->cancel();
        return;
    }
    // Its page, and so its view, may go while the question is open.
    const QPointer<TUserInputWatch> input = TUserInputWatch::of(download->page());
    if (const auto cancelled = m_cancelled.find(input.data());
        cancelled != m_cancelled.end() && cancelled->inputs == input->inputs()) {
        if (!std::exchange(cancelled->logged, true))
            qCDebug(lcBrowser).noquote() << "download of" << download->url().toString()
                                         << "refused: the user cancelled this page's last save question and has not"
                                            " used the page since (further ones refused without a word)";
        download->cancel();
        return;
    }

    const QPointer<QWebEngineView> view = QWebEngineView::forPage(download->page());
    QPointer<QWebEngineDownloadRequest> guard(download);
    const std::optional<QString> chosen = askWhereToSave(download, view);
    if (!guard)
        return;
    if (!chosen) {
        qCDebug(lcBrowser).noquote() << "download of" << download->url().toString() << "cancelled by the user";
        m_targets.insert(download->id(), Target());
        download->cancel();
        // The page asks again only in answer to the user. The watch goes with its view.
        if (const TUserInputWatch *asker = input.data()) {
            if (!m_cancelled.contains(asker))
                connect(asker, &QObject::destroyed, this, [this, asker] { m_cancelled.remove(asker); });
            m_cancelled.insert(asker, Cancelled{asker->inputs(), false});
        }
        return;
    }
    Target target;
    target.path = *chosen;
    // The dialog asked before it let an existing file be chosen.
    target.mayReplace = QFileInfo::exists(target.path);
    // Only now, and only the folder the user saved into.
    const QString into = QFileInfo(target.path).absolutePath();
    if (!QDir().mkpath(into)) {
        qCDebug(lcBrowser).noquote() << "download of" << download->url().toString() << "refused: folder" << into
                                     << "could not be made";
        m_targets.insert(download->id(), Target());
        download->cancel();
        QPointer<QMessageBox> refusal =
            new QMessageBox(QMessageBox::Warning, QStringLiteral("另存为"),
                            QStringLiteral("无法创建文件夹：\n%1").arg(QDir::toNativeSeparators(into)),
                            QMessageBox::Ok, view ? view->window() : nullptr);
        RunPageDialog(refusal, view);
        delete refusal;
        return;
    }
    m_lastFolder = into;
    target.partial = freePartialName(target.path);
    m_targets.insert(download->id(), target);
    save(download, target);
}

std::optional<QString> TDownloadManager::refusalReason(const QWebEngineDownloadRequest *download) const
{
    // One question at a time, and none over the exit question: a download arriving meanwhile
    // is refused rather than stacked.
    if (m_asking)
        return QStringLiteral("another download's save question is open");
    // Any owner holding its pages, also one whose pages have gone already.
    if (TOpenDialogs::anyHolds())
        return QStringLiteral("a question holds the pages (the exit question)");
    // Asked of the owners of the profile's pages, not of the download's page: a download that
    // comes as its window goes has a page the engine can no longer name.
    if (const auto *profile = qobject_cast<const TBrowserProfile *>(parent())) {
        const QList<TWebPage *> pages = profile->pages();
        if (std::any_of(pages.cbegin(), pages.cend(), [](const TWebPage *p) {
                const TOpenDialogs *owner = p->openDialogs();
                return owner && !owner->mayRaise();
            }))
            return QStringLiteral("a question holds the pages (the exit question, a page dialog)");
    }
    // A page that is closing starts nothing more. Closed pages stay alive a while for this (see
    // TBrowserProfile::retirePage): the engine's page() is a bare pointer.
    const auto *page = qobject_cast<const TWebPage *>(download->page());
    if (page && page->isEnding())
        return QStringLiteral("its page is closing");
    return std::nullopt;
}

std::optional<QString> TDownloadManager::askWhereToSave(QWebEngineDownloadRequest *download, QWebEngineView *view)
{
    const QString folder = startFolder();
    const QString suggested = QDir(folder).filePath(
        SafeDownloadName(download->suggestedFileName(), download->downloadFileName(), download->url()));
    // On the heap: the window it belongs to may close and take it along while it is open.
    QPointer<QFileDialog> dialog =
        new QFileDialog(view ? view->window() : QApplication::activeWindow(), QStringLiteral("另存为"), folder);
    const auto done = qScopeGuard([&dialog] { delete dialog; });
    dialog->setObjectName(QStringLiteral("SaveDialog_Download"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Our own widget dialog, so it is a QDialog like the others and gets the same caption and icon.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->selectFile(suggested);

    m_asking = true;
    const bool accepted =
        RunPageDialog(dialog, view) == QDialog::Accepted && dialog && !dialog->selectedFiles().isEmpty();
    m_asking = false;
    if (!accepted)
        return std::nullopt;
    return QFileInfo(dialog->selectedFiles().constFirst()).absoluteFilePath();
}

void TDownloadManager::save(QWebEngineDownloadRequest *download, const Target &target)
{
    const QFileInfo partial(target.partial);
    download->setDownloadDirectory(partial.absolutePath());
    download->setDownloadFileName(partial.fileName());
    download->accept();
    m_running.removeAll(nullptr);
    if (!m_running.contains(download))
        m_running.append(download);

    if (!m_window)
        m_window = std::make_unique<TForm_Downloads>(nullptr);
    TDownloadRow *row = m_window->add(download, target.path);
    connect(row, &TDownloadRow::finished, this, [this, download, row] { finish(download, row); });
    // The engine keeps an interrupted download's file for a resume, which nothing here asks for:
    // it would hold its disk space (a full disk stays full) until the program ends.
    connect(row, &TDownloadRow::interrupted, this, [this, download] {
        qCDebug(lcBrowser).noquote() << "download of" << download->url().toString() << "failed ("
                                     << download->interruptReasonString() << "): its partial file removed";
        removePartial(m_targets.value(download->id()).partial);
    });
}

void TDownloadManager::showProgressWindow()
{
    if (!m_window)
        m_window = std::make_unique<TForm_Downloads>(nullptr);
    m_window->bringForward();
}

void TDownloadManager::finish(QWebEngineDownloadRequest *download, TDownloadRow *row)
{
    m_running.removeAll(download);
    const Target target = m_targets.value(download->id());
    if (download->state() != QWebEngineDownloadRequest::DownloadCompleted) {
        // Half a file is of no use: nothing here resumes a download.
        removePartial(target.partial);
        return;
    }
    QString path = target.path;
    if (QFileInfo::exists(path) && !target.mayReplace)
        path = freeName(path);
    // Replaced only now that the new file is whole.
    if (QFileInfo::exists(path) && target.mayReplace)
        QFile::remove(path);
    if (!QFile::rename(target.partial, path)) {
        row->setSaveFailed(target.partial);
        return;
    }
    row->setSaved(path);
}

void TDownloadManager::shutDown()
{
    for (const QPointer<QWebEngineDownloadRequest> &download : std::as_const(m_running)) {
        if (!download || download->isFinished())
            continue;
        const QString partial = m_targets.value(download->id()).partial;
        download->cancel();
        // Not left for the engine, which may not get to it before the program ends.
        removePartial(partial);
    }
    m_running.clear();
    if (m_window)
        m_window->close();
    m_window.reset();
}
