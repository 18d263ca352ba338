#include "TOutsideAddresses.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThreadPool>
#include <QWebEngineView>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "PageDialog.h"
#include "StartEnvironment.h"
#include "TOpenDialogs.h"
#include "TScriptDialog.h"
#include "TWebPage.h"
#include "BrowserLog.h"

namespace {

const QStringList AskedSchemes = {QStringLiteral("mailto"), QStringLiteral("tel")};

// What the engine shows in the window itself, never handing it out: web pages, the page's own
// blob: and data: contents, blank frames, and its own pages (the error page, the PDF viewer),
// which it keeps from web pages itself.
const QStringList ShownSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("blob"),
                                  QStringLiteral("data"), QStringLiteral("about"), QStringLiteral("chrome-error"),
                                  QStringLiteral("chrome"), QStringLiteral("chrome-extension"),
                                  QStringLiteral("devtools"), QStringLiteral("view-source"),
                                  QStringLiteral("filesystem"), QStringLiteral("qrc")};

// What a mail address may fill in of a new message; a mail program may take more from it (files
// to attach, say), which no page is let to choose.
const QStringList MailFields = {QStringLiteral("subject"), QStringLiteral("body"), QStringLiteral("cc"),
                                QStringLiteral("bcc")};

// The address as the desktop's program gets it: a mail address with only the fields above, in
// the page's own spelling, and no fragment; the names of the parameters left out go to `dropped`.
QUrl addressHandedOn(const QUrl &url, QStringList *dropped)
{
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0)
        return url;
    QUrl handed = url;
    handed.setFragment(QString());
    if (!url.hasQuery())
        return handed;
    QStringList kept;
    for (const QString &part : url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts)) {
        const QString name = part.section(u'=', 0, 0);
        if (MailFields.contains(QUrl::fromPercentEncoding(name.toLatin1()).trimmed().toLower()))
            kept << part;
        else if (const QString shown = name.size() > 40 ? name.left(40) + QStringLiteral("…") : name;
                 !dropped->contains(shown))
            dropped->append(shown);
    }
    handed.setQuery(kept.isEmpty() ? QString() : kept.join(u'&'));
    return handed;
}

// In a Flatpak or Snap sandbox the desktop's portal opens addresses, outside the sandbox.
bool inSandbox()
{
    return QFileInfo::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP");
}

} // namespace

TOutsideAddresses::Verdict TOutsideAddresses::verdict(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || ShownSchemes.contains(scheme))
        return Shown;
    return AskedSchemes.contains(scheme) ? Asked : Refused;
}

TOutsideAddresses *TOutsideAddresses::instance()
{
    static QPointer<TOutsideAddresses> one;
    if (!one)
        one = new TOutsideAddresses(QCoreApplication::instance());
    return one;
}

TOutsideAddresses::TOutsideAddresses(QObject *parent)
    : QObject(parent)
{
    // QDesktopServices takes the handler by its name only.
    for (const QString &scheme : AskedSchemes)
        QDesktopServices::setUrlHandler(scheme, this, "openRequested");
}

TOutsideAddresses::~TOutsideAddresses()
{
    for (const QString &scheme : AskedSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void TOutsideAddresses::expect(TWebPage *page, const QUrl &url)
{
    m_expectedPage = page;
    m_expectedUrl = url;
}

void TOutsideAddresses::openRequested(const QUrl &url)
{
    // The engine calls the desktop right after the page let the address through: that page asked.
    QPointer<TWebPage> page = url == m_expectedUrl ? m_expectedPage : nullptr;
    m_expectedPage = nullptr;
    m_expectedUrl.clear();

    QPointer<QWidget> over = page ? QWebEngineView::forPage(page) : nullptr;
    // A window opened only for the address goes; the question comes over the one that opened it.
    if (page && page->showsNothing()) {
        over = page->openerView();
        QMetaObject::invokeMethod(page, &TWebPage::nothingToShow, Qt::QueuedConnection);
    }
    if (m_asking || !TOpenDialogs::mayRaiseOver(over)) {
        qCDebug(lcBrowser).noquote() << "address" << url.toString(QUrl::FullyEncoded) << "not opened:"
                                     << (m_asking ? "another address's question is open"
                                                  : "a question holds the pages");
        return;
    }
    // Not inside the engine's call: it goes on once it has handed the address over. The desktop's
    // program is looked up away from the window, which a slow home folder would otherwise hold.
    m_asking = true;
    m_askedUrl = url;
    m_askedOver = over;
    // The answer comes back through the application (which waits for the pool's tasks when it
    // ends); this object may have gone meanwhile, and is then not asked.
    QThreadPool::globalInstance()->start([self = QPointer<TOutsideAddresses>(this), scheme = url.scheme()] {
        const QString program = desktopProgram(scheme);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, program] {
                if (self)
                    self->ask(program);
            },
            Qt::QueuedConnection);
    });
}

void TOutsideAddresses::ask(const QString &program)
{
    const QUrl url = m_askedUrl;
    const QPointer<QWidget> over = m_askedOver;
    m_askedUrl.clear();
    m_askedOver = nullptr;
    QStringList dropped;
    const QUrl handed = addressHandedOn(url, &dropped);
    if (!dropped.isEmpty())
        qCDebug(lcBrowser).noquote() << "address" << url.toString(QUrl::FullyEncoded)
                                     << "loses the parameters it may not set:" << dropped.join(QLatin1String(", "));
    // Its window may take it along while it is open (the program exits): then the answer is no.
    QPointer<TScriptDialog> dialog = new TScriptDialog(TScriptDialog::OpenOutside, over ? over->window() : nullptr);
    dialog->setObjectName(QStringLiteral("Dialog_OpenOutside"));
    const Question question = questionFor(handed, dropped, program);
    dialog->setMessage(question.message);
    dialog->setAddress(question.address, question.remark);
    const bool yes = RunPageDialog(dialog, over) == QDialog::Accepted && dialog;
    delete dialog;
    m_asking = false;
    if (!yes) {
        qCDebug(lcBrowser).noquote() << "address" << url.toString(QUrl::FullyEncoded) << "not opened: the user said no";
        return;
    }
    handOn(handed);
}

void TOutsideAddresses::handOn(const QUrl &url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    bool opened = false;
    if (inSandbox()) {
        // The portal starts the program outside, in the desktop's own environment.
        const QString scheme = url.scheme();
        QDesktopServices::unsetUrlHandler(scheme);
        opened = QDesktopServices::openUrl(url);
        QDesktopServices::setUrlHandler(scheme, this, "openRequested");
    } else if (const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open")); !opener.isEmpty()) {
        // xdg-open, as Qt would start it, once: the address is its one argument, no shell. It gets
        // the environment the program was started with, none of what it set for its own engine.
        QProcess process;
        process.setProgram(opener);
        process.setArguments({address});
        process.setProcessEnvironment(StartEnvironment());
        process.setStandardInputFile(QProcess::nullDevice());
        opened = process.startDetached();
    }
    if (!opened)
        qCDebug(lcBrowser).noquote() << "address" << address << "could not be opened: the desktop has no program for it";
}

QString TOutsideAddresses::desktopProgram(const QString &scheme)
{
    GAppInfo *app = g_app_info_get_default_for_uri_scheme(scheme.toUtf8().constData());
    if (!app)
        return {};
    QString name;
    // The entry's name in Chinese where it has one, whatever the locale; else as the desktop shows it.
    if (G_IS_DESKTOP_APP_INFO(app)) {
        if (const char *file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app))) {
            GKeyFile *entry = g_key_file_new();
            if (g_key_file_load_from_file(entry, file, G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
                gchar *chinese = g_key_file_get_locale_string(entry, G_KEY_FILE_DESKTOP_GROUP,
                                                              G_KEY_FILE_DESKTOP_KEY_NAME, "zh_CN", nullptr);
                name = QString::fromUtf8(chinese).trimmed();
                g_free(chinese);
            }
            g_key_file_free(entry);
        }
    }
    if (name.isEmpty())
        name = QString::fromUtf8(g_app_info_get_display_name(app)).trimmed();
    g_object_unref(app);
    return name;
}

TOutsideAddresses::Question TOutsideAddresses::questionFor(const QUrl &url, const QStringList &dropped,
                                                          const QString &program)
{
    const bool mail = url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
    const QString what = mail ? QStringLiteral("电子邮件地址") : QStringLiteral("电话号码");
    const QString by = !program.isEmpty() ? QStringLiteral("“%1”").arg(program)
        : mail                             ? QStringLiteral("系统默认的电子邮件程序")
                                           : QStringLiteral("系统默认的电话程序");
    Question question;
    question.message = QStringLiteral("网页要用本程序以外的程序打开以下%1：").arg(what);
    // The whole address: what is handed on is what is read here.
    question.address = url.toString(QUrl::FullyEncoded);
    if (!dropped.isEmpty())
        question.remark = QStringLiteral("网页给出的参数 %1 不交给邮件程序（它只得到主题、正文、抄送和密送：subject、body、cc、bcc）。\n\n")
                              .arg(dropped.join(QStringLiteral("、")));
    question.remark += QStringLiteral("打开它的程序：%1\n\n要打开吗？").arg(by);
    return question;
}
