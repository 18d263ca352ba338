#pragma once

#include <QPointer>
#include <QWebEnginePage>

class TOpenDialogs;
class TPageDialogPolicy;

// The page shown by TEmbeddedWB. Engine callbacks that the host answers are handled here.
class TWebPage final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWebPage)

public:
    explicit TWebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    TPageDialogPolicy *dialogPolicy() const { return m_dialogPolicy; }

    // Closes the page as a browser closes a tab: it is taken off its document, whose pagehide
    // and unload handlers run (their beacons leave), and starts nothing new from then on.
    // `ended` follows once the document is gone.
    void end();
    bool isEnding() const { return m_ending; }

    // Reloads (the view's reload, F5, the context menu's) are told to the dialog policy.
    void triggerAction(WebAction action, bool checked = false) override;
    bool hasEnded() const { return m_ended; }

    // The view of the page that opened this one in a window of its own (window.open, a link's target).
    QWidget *openerView() const { return m_openerView; }
    void setOpenerView(QWidget *view) { m_openerView = view; }
    // The owner of what is open over the page's window (see TOpenDialogs); a page whose view has
    // gone keeps the one it had. Null where nothing serves it.
    TOpenDialogs *openDialogs() const;
    // Nothing has been shown in the page yet.
    bool showsNothing() const;
    // The last certificate refused for `url`'s host had not begun its validity yet (the engine
    // reports that and an expired one alike).
    bool certificateNotYetValid(const QUrl &url) const;

Q_SIGNALS:
    // The page was opened for an address that is not shown in a window (refused, or handed to a
    // program of the desktop): a window opened for it has nothing to show.
    void nothingToShow();
    void ended();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    void refuseWhatThePageMayNotHave();
    // Returns false, for acceptNavigationRequest to return.
    bool refuseNavigation(bool isMainFrame);

    TPageDialogPolicy *m_dialogPolicy = nullptr;
    bool m_ending = false;
    bool m_ended = false;
    QPointer<QWidget> m_openerView;
    mutable QPointer<TOpenDialogs> m_openDialogs;
    QString m_refusedCertificateHost;
    bool m_refusedCertificateNotYetValid = false;
};
