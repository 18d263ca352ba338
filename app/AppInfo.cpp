#include "AppInfo.h"

#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QStandardPaths>

#include "BuildSettings.h"
#include "Language.h"

QUrl StartUrl(const QString &host)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    // host:port is allowed so that a build (or a test) can point at a local server
    url.setAuthority(host, QUrl::StrictMode);
    url.setPath(QStringLiteral("/DemoQuornel"));
    return url;
}

QString BuildStartHost()
{
    return QString::fromUtf16(QUORNEL_START_HOST);
}

void InitialiseApplication()
{
    QApplication::setApplicationName(QStringLiteral("QuornelDemo"));
    QApplication::setOrganizationName(QStringLiteral("Quornel"));
    QApplication::setApplicationDisplayName(AppTitle);
    QApplication::setDesktopFileName(QStringLiteral("QuornelDemo"));
    // Qt's own dialogs keep their state (the file dialog's history) in a settings file: it goes
    // with the program's other data, not among the user's own settings.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, data);

    QIcon icon;
    // The five sizes of the program's icon, and larger ones for screens scaled 2x.
    for (int size : {16, 32, 48, 64, 72, 96, 128, 144})
        icon.addFile(QStringLiteral(":/icons/app_%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    InstallToolkitTranslations();
}
