#pragma once

#include <QString>
#include <QUrl>

#include "BuildSettings.h"

// The application's identity and the texts it is built with.

inline const QString AppTitle = QString::fromUtf16(QUORNEL_APP_TITLE);
inline const QString ExitPrompt = QStringLiteral("确认退出系统？");

// The page opened at start: a plain http address on the given host (or host:port).
QUrl StartUrl(const QString &host);

// The start host the program was built with.
QString BuildStartHost();

// Application-wide set-up shared by the program and its tests: names, title, icon and Qt's own
// texts in the program's language. What screen readers see of the program's windows is the whole
// program's (InstallAccessibleFactory), installed after this where the program runs.
void InitialiseApplication();
