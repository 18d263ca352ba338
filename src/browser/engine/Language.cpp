#include "Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

QString ProgramLanguage()
{
    return QStringLiteral("zh-CN");
}

QString ProgramAcceptLanguage()
{
    return QStringLiteral("zh-CN,zh;q=0.9");
}

void PrepareLanguage()
{
    // Dates and numbers formatted by Qt follow it, and so does the engine's locale for the page.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));

    // The engine derives its language from the default locale as "zh", which it does not resolve to
    // its zh-CN pack on every system; name it exactly.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--lang=")) {
        if (!flags.isEmpty())
            flags += ' ';
        flags += "--lang=" + ProgramLanguage().toLatin1();
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

bool InstallToolkitTranslations()
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool all = true;
    for (const char *catalogue : {"qtbase", "qtwebengine"}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
            all = false;
        }
    }
    return all;
}
