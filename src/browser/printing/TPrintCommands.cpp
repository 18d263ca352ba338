#include "TPrintCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "BrowserLog.h"
#include "PageDialog.h"
#include "TBrowserKeys.h"
#include "TOpenDialogs.h"
#include "TPrintPlugin.h"
#include "TScriptDialog.h"
#include "TShownPdf.h"
#include "TViewPrinter.h"

namespace {

const QString PrintGuardScriptName = QStringLiteral("quornel-print-guard");

// The page's print() reaches the engine as the document's first call, or after a new click or key
// of the user's, never again from the page's own afterprint, beforeprint or timer. The engine
// answers every print() at once, and a page that prints again from its afterprint would
// otherwise loop inside its renderer thousands of times a second.
// The engine's own beforeprint goes to no listener of the page's: it comes while the engine holds
// the request, and a listener that never returns would hold it for good. The page gets its
// beforeprint just before, from the printer's own script.
const char PrintGuardSource[] = R"js((function () {
    const enginePrint = window.print;
    if (typeof enginePrint !== 'function')
        return;
    window.addEventListener('beforeprint', function (event) {
        if (event.isTrusted)
            event.stopImmediatePropagation();
    }, true);
    let inputs = 0;
    let printedAt = -1;
    for (const type of ['keydown', 'mousedown', 'touchstart'])
        window.addEventListener(type, function (event) { if (event.isTrusted) ++inputs; }, true);
    Object.defineProperty(window, 'print', {
        configurable: true, enumerable: true, writable: true,
        value: function print() {
            if (printedAt === inputs)
                return;
            printedAt = inputs;
            Reflect.apply(enginePrint, window, []);
        },
    });
})();)js";

QWebEngineScript printGuardScript()
{
    QWebEngineScript script;
    script.setName(PrintGuardScriptName);
    script.setSourceCode(QString::fromLatin1(PrintGuardSource));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The page's own world: that is where its print() is.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

#ifdef QUORNEL_PRINTING_INSTALL_DIR
// Where the installed program keeps its plugins, from its own folder (bin/ → lib/...).
constexpr char InstalledPluginDir[] = QUORNEL_PRINTING_INSTALL_DIR;
#endif

// The plugin, loaded once: linked into the program (its tests), next to the program (the build
// tree), or where it is installed. Only those places: no search path from the environment.
TPrintPlugin *printPlugin()
{
    static TPrintPlugin *plugin = nullptr;
    static bool tried = false;
    if (tried)
        return plugin;
    tried = true;
    for (const QStaticPlugin &linked : QPluginLoader::staticPlugins()) {
        if (linked.metaData().value(QLatin1String("IID")).toString() == QLatin1String(TPrintPlugin_iid)) {
            plugin = qobject_cast<TPrintPlugin *>(linked.instance());
            if (plugin)
                return plugin;
        }
    }
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList places{programDir.filePath(TPrintCommands::pluginName())};
#ifdef QUORNEL_PRINTING_INSTALL_DIR
    places.append(QDir::cleanPath(programDir.filePath(QLatin1String(InstalledPluginDir)) + u'/'
                                  + TPrintCommands::pluginName()));
#endif
    QStringList failures;
    for (const QString &place : places) {
        QPluginLoader loader(place);
        // A plugin that needs what this program lacks fails here, not at its first call.
        loader.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!loader.load()) {
            failures.append(loader.errorString());
            continue;
        }
        plugin = qobject_cast<TPrintPlugin *>(loader.instance());
        if (plugin)
            return plugin;
        failures.append(QStringLiteral("%1: not the program's printing plugin").arg(loader.fileName()));
        loader.unload();
    }
    qCWarning(lcBrowser).noquote() << "printing is not available:" << failures.join(QLatin1String("; "));
    return nullptr;
}

} // namespace

TPrintCommands::TPrintCommands(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    connect(view->page(), &QWebEnginePage::printRequested, this, &TPrintCommands::pageAskedToPrint);
    // The profile's, not the page's: the engine gives those to every renderer as it starts, while
    // a page's own may reach a renderer it shares with other pages after its first document.
    QWebEngineScriptCollection &scripts = *view->page()->profile()->scripts();
    if (scripts.find(PrintGuardScriptName).isEmpty())
        scripts.insert(printGuardScript());
    connect(TBrowserKeys::addKeyAction(view, {QKeySequence(QKeySequence::Print)}), &QAction::triggered, this,
            &TPrintCommands::showPreview);
    // Ctrl+S on a PDF the viewer shows saves it (the viewer itself has no button for that); on
    // other pages the key stays the page's own.
    QAction *save = TBrowserKeys::addKeyAction(view, {QKeySequence(QKeySequence::Save)});
    save->setEnabled(false);
    connect(save, &QAction::triggered, this, &TPrintCommands::saveShownPdf);
    connect(view->page(), &QWebEnginePage::loadStarted, save, [save] { save->setEnabled(false); });
    connect(view->page(), &QWebEnginePage::loadFinished, save, [page = view->page(), save](bool ok) {
        if (!ok)
            return;
        page->runJavaScript(TShownPdf::isPdfScript(), QWebEngineScript::ApplicationWorld,
                            [save = QPointer<QAction>(save)](const QVariant &isPdf) {
                                if (save)
                                    save->setEnabled(isPdf.toBool());
                            });
    });
}

QString TPrintCommands::pluginName()
{
    return QStringLiteral("quornel_printing");
}

TViewPrinter *TPrintCommands::printer()
{
    if (!m_printer)
        if (TPrintPlugin *plugin = printPlugin())
            m_printer = plugin->createPrinter(m_view);
    return m_printer;
}

void TPrintCommands::showPreview()
{
    if (!TOpenDialogs::mayRaiseOver(m_view))
        return;
    if (TViewPrinter *made = printer())
        made->showPreview();
    else
        tellCannotPrint();
}

void TPrintCommands::pageAskedToPrint()
{
    if (TViewPrinter *made = printer())
        made->pageAskedToPrint();
    else if (TOpenDialogs::mayRaiseOver(m_view))
        tellCannotPrint();
}

void TPrintCommands::tellCannotPrint()
{
    if (m_cannotPrint) {
        m_cannotPrint->raise();
        m_cannotPrint->activateWindow();
        return;
    }
    auto *box = new TScriptDialog(TScriptDialog::Alert, m_view->window());
    box->setObjectName(QStringLiteral("CannotPrint"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setMessage(QStringLiteral("无法打印：本程序的打印组件缺失或已损坏。请重新安装本程序。"));
    m_cannotPrint = box;
    OpenPageDialog(box, m_view);
}

void TPrintCommands::saveShownPdf()
{
    // Only a PDF the viewer shows: other pages keep what Ctrl+S does there (nothing, or the page's own).
    m_view->page()->runJavaScript(TShownPdf::isPdfScript(), QWebEngineScript::ApplicationWorld,
                                  [self = QPointer<TPrintCommands>(this)](const QVariant &isPdf) {
                                      if (self && isPdf.toBool())
                                          self->m_view->page()->download(self->m_view->url());
                                  });
}
