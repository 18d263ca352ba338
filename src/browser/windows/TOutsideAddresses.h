#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

class QWidget;
class TWebPage;

// Addresses the engine does not show itself but hands to a program of the desktop
// (QDesktopServices::openUrl, once the page's acceptNavigationRequest has let them through). The
// engine does so only after a click in the page (AllowUnknownUrlSchemesFromUserInteraction). Of
// those, only mail and telephone addresses, a web application's contact links, go out, and only
// once the user has said yes to a question naming the address and the program that opens it;
// TWebPage refuses every other one.
class TOutsideAddresses final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOutsideAddresses)

public:
    enum Verdict {
        Shown,   // the engine shows it in the window
        Asked,   // a program of the desktop opens it if the user says yes
        Refused, // nothing opens it
    };

    static Verdict verdict(const QUrl &url);

    // The program's one instance, created on first use; from then on the desktop is reached only
    // through its question.
    static TOutsideAddresses *instance();

    // `page` has let the engine go on to `url`, which the engine may now hand to the desktop.
    void expect(TWebPage *page, const QUrl &url);

    // The name of the program the desktop opens addresses of `scheme` with; empty when none is found.
    // It reads the desktop's files: callable from any thread.
    static QString desktopProgram(const QString &scheme);
    // What the question says of `url`, the address as it is handed on (`dropped`: the names of the
    // parameters that it lost); `program` as desktopProgram gives it.
    struct Question
    {
        QString message;
        QString address;
        QString remark;
    };
    static Question questionFor(const QUrl &url, const QStringList &dropped, const QString &program);

private Q_SLOTS:
    // QDesktopServices calls it by name, in place of the desktop, for the schemes that are asked.
    void openRequested(const QUrl &url);

private:
    explicit TOutsideAddresses(QObject *parent);
    ~TOutsideAddresses() override;

    // Asks about the address openRequested took, `program` being the desktop's program for it.
    void ask(const QString &program);
    void handOn(const QUrl &url);

    QPointer<TWebPage> m_expectedPage;
    QUrl m_expectedUrl;
    // The address being asked about, and the window the question comes over.
    QUrl m_askedUrl;
    QPointer<QWidget> m_askedOver;
    bool m_asking = false;
};
