#pragma once

#include <QString>

class QUrl;

// The name a download is offered under, from a server's Content-Disposition or a page's
// download attribute, made into a plain file name that stays in the folder it is saved to:
// its last path part only ('/' and '\'), no control characters or characters Windows forbids, no
// bidirectional controls or invisible characters (zero-width, soft hyphen, byte order mark),
// no leading dots (hidden files), no trailing dots or spaces, no device name reserved on
// Windows (CON, NUL, COM1, ...), at most SafeFileNameMaxBytes in UTF-8 with its extension
// kept, and SafeFileNameFallback when nothing is left.
inline constexpr int SafeFileNameMaxBytes = 255;
inline const QString SafeFileNameFallback = QStringLiteral("下载");

QString SafeFileName(const QString &offered);

// The name a download is offered under. `offered` is the page's or server's own name, `resolved`
// the engine's: that name resolved in the download folder and numbered when the folder has it
// already ("x (1).pdf"). The engine's is taken, made safe, whenever the page's own makes a name;
// where it makes none ("." and "..", which the engine resolves to the download folder's own name
// or the one above it), the last part of the web address's path, or SafeFileNameFallback.
QString SafeDownloadName(const QString &offered, const QString &resolved, const QUrl &address);

// The file name a page is printed to, ending in ".pdf": `title`, the page's title as the engine
// gives it, made into one safe name (a '/' in a title separates no folders, dots in it are part of
// the name); where the page has none (the engine then gives its address as shown), the last part
// of the web address's path, or SafePrintNameFallback.
inline const QString SafePrintNameFallback = QStringLiteral("打印");
QString SafePrintName(const QString &title, const QUrl &address);

// `name` cut to at most `maxBytes` in UTF-8 at a character boundary, its extension kept.
QString FitFileName(const QString &name, int maxBytes);
