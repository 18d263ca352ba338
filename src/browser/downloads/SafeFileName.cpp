#include "SafeFileName.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {

bool isForbidden(QChar c)
{
    const char16_t u = c.unicode();
    // C0 and C1 controls, DEL, and what Windows does not allow in a name (':' would name a stream).
    if (u < 0x20 || (u >= 0x7f && u < 0xa0))
        return true;
    // Bidirectional controls, which show a name in another order than it has ("report\u202Efdp.exe"
    // looks like a PDF), and invisible characters, which make one name look like another.
    if (u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069))
        return true;
    if ((u >= 0x200b && u <= 0x200d) || u == 0x2060 || u == 0xfeff || u == 0x00ad)
        return true;
    return QStringView(u"<>:\"|?*").contains(c);
}

// Device names Windows reserves, with or without an extension ("nul.txt" is the device too).
bool isReservedOnWindows(const QString &name)
{
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9¹²³]|LPT[1-9¹²³]|CONIN\\$|CONOUT\\$)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString stem = name.section(QLatin1Char('.'), 0, 0);
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    return reserved.match(stem).hasMatch();
}

QString trimmed(QString name)
{
    int start = 0;
    while (start < name.size() && (name.at(start) == QLatin1Char('.') || name.at(start).isSpace()))
        ++start;
    name.remove(0, start);
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.back().isSpace()))
        name.chop(1);
    return name;
}

// Drops whole characters (never half a surrogate pair) from the end of `text` until it fits.
QString cutToBytes(const QString &text, int maxBytes)
{
    QString result = text;
    while (!result.isEmpty() && result.toUtf8().size() > maxBytes) {
        result.chop(1);
        if (!result.isEmpty() && result.back().isHighSurrogate())
            result.chop(1);
    }
    return result;
}

// `offered` made safe; empty when nothing of it is left.
QString safeOrNothing(const QString &offered)
{
    // Only what follows the last separator of either kind: no folder is ever taken from the page.
    QString name = offered.split(QRegularExpression(QStringLiteral("[/\\\\]"))).constLast();

    QString clean;
    clean.reserve(name.size());
    for (const QChar c : std::as_const(name))
        if (!isForbidden(c))
            clean.append(c);
    name = trimmed(clean);

    if (isReservedOnWindows(name))
        name.prepend(QLatin1Char('_'));

    return trimmed(FitFileName(name, SafeFileNameMaxBytes));
}

} // namespace

QString SafeFileName(const QString &offered)
{
    const QString name = safeOrNothing(offered);
    return name.isEmpty() ? SafeFileNameFallback : name;
}

QString SafeDownloadName(const QString &offered, const QString &resolved, const QUrl &address)
{
    if (!safeOrNothing(offered).isEmpty())
        return SafeFileName(resolved.isEmpty() ? offered : resolved);
    // Only a web address has a path whose last part names a file; a data: or blob: one does not.
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return SafeFileName(address.fileName(QUrl::FullyDecoded));
    return SafeFileNameFallback;
}

QString SafePrintName(const QString &title, const QUrl &address)
{
    // A page without a title is named by its address, as the engine shows it ("host/path", "host").
    const auto plain = [](const QUrl &url) {
        QUrl shown = url.adjusted(QUrl::StripTrailingSlash | QUrl::RemoveUserInfo);
        if (shown.path() == QLatin1String("/"))
            shown.setPath(QString());
        return shown;
    };
    const bool untitled = title.trimmed().isEmpty() || plain(QUrl::fromUserInput(title)) == plain(address);
    QString name;
    if (!untitled)
        name = safeOrNothing(QString(title).replace(u'/', u'_').replace(u'\\', u'_'));
    const QString scheme = address.scheme().toLower();
    if (name.isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        name = safeOrNothing(address.fileName(QUrl::FullyDecoded));
    // A PDF's own name ("report.pdf") keeps its one extension.
    const QString extension = QStringLiteral(".pdf");
    if (name.endsWith(extension, Qt::CaseInsensitive))
        name = trimmed(name.chopped(extension.size()));
    if (name.isEmpty())
        name = SafePrintNameFallback;
    return FitFileName(name + extension, SafeFileNameMaxBytes);
}

QString FitFileName(const QString &name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    // Keep the extension when it is a real one (short, after a non-empty stem).
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - extension.size());
    return trimmed(cutToBytes(stem, maxBytes - int(extension.toUtf8().size()))) + extension;
}
