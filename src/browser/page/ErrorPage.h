#pragma once

#include <QString>
#include <QUrl>

// The program's own page for a page that could not be shown: what happened, in Chinese, what the
// user or the administrator can do about it, and when the program tries again by itself. It is
// written from a compiled-in template; the address and the server's texts in it are escaped.
enum class ErrorKind {
    Refused,
    Unreachable,
    NameNotResolved,
    TimedOut,
    ProxyFailed,
    ProxySignIn,
    TooManyRedirects,
    CertificateUntrusted,
    CertificateExpired,
    CertificateNotYetValid,
    CertificateWrongName,
    Certificate,
    ServerUnavailable,
    ServerError,
    ConnectionClosed,
    CutOff,
    Other,
};

struct LoadFailure
{
    ErrorKind kind = ErrorKind::Other;
    QUrl url;
    // The engine's error code (negative) or the HTTP status, for whoever reports the fault.
    int code = 0;
    QString engineText;
    // Seconds until the program loads the address again; 0: it does not by itself.
    int retryInSeconds = 0;
    // What failed was a form sent (a POST), which 重试 does not send again.
    bool formSent = false;
};

// The kind of a failed main-frame load from the engine's error code (negative) or an HTTP status
// (`httpStatus` true). `notYetValid` tells a certificate outside its dates that has not begun.
ErrorKind ErrorKindOf(int code, bool httpStatus, bool notYetValid = false);

// The heading the page and its title give for `kind` on `host`.
QString ErrorHeading(ErrorKind kind, const QString &host);

// The whole page.
QString ErrorPageHtml(const LoadFailure &failure);

// A script that puts `html` in place of the engine's own error document, and into nothing else
// (a document of a site that came meanwhile stays as it is).
QString ReplaceErrorDocumentScript(const QString &html);

// A script that sets the countdown of the program's error page shown to `seconds` and starts it
// again, leaving the rest of the page as it is.
QString RetryAgainScript(int seconds);
