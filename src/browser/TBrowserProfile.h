#pragma once

#include <QList>
#include <QPointer>
#include <QWebEngineProfile>

class TDownloadManager;

// The engine's named, persistent store (cookies, cache, local storage) in the user's per-user
// data folder, with the program's safe defaults for every page of it. Owns the popup windows
// opened on it and the downloads it receives; they go before the profile does.
class TBrowserProfile final : public QWebEngineProfile
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBrowserProfile)

public:
    static inline const QString StorageName = QStringLiteral("QuornelDemo");

    explicit TBrowserProfile(QObject *parent = nullptr);
    ~TBrowserProfile() override;

    // Precondition: `window` shows a page of this profile. It is deleted before the profile.
    void adoptWindow(QWidget *window);

    TDownloadManager *downloads() const { return m_downloads; }

private:
    QList<QPointer<QWidget>> m_windows;
    TDownloadManager *m_downloads = nullptr;
};
