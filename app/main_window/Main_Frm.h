#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "TRestoredBounds.h"

namespace Ui {
class TForm_Main;
}
class QDateTime;
class QScreen;
class QSessionManager;
class TEmbeddedWB;
class TOpenDialogs;
class TPageHold;
class TSkinData;
class TStatusBar;

// The main window: the embedded browser on the web application, the status bar with the
// maker's details and the clock, and the exit question.
class TForm_Main final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Main)

public:
    struct Settings
    {
        QUrl startUrl;
        QString makerName;
        QString makerWeb;
        QString contactLine;

        // The values the program was built with.
        static Settings fromBuild();
    };

    // Restored outer bounds and the smallest outer size. The skin draws the frame inside the
    // window, so these are the widget's own geometry. On a screen with less room (in logical
    // pixels, at a high scale factor) both shrink to its available area.
    static constexpr QRect RestoredBounds{193, 106, 1024, 768};
    static constexpr QSize MinimumOuterSize{1024, 768};

    explicit TForm_Main(const Settings &settings, QWidget *parent = nullptr);
    ~TForm_Main() override;

    TEmbeddedWB *WebBrowser() const;
    TStatusBar *StatusBar_Main() const;
    TSkinData *SkinData_Main() const { return m_skinData; }
    // What is open over this window and the windows opened from it (see TOpenDialogs).
    TOpenDialogs *openDialogs() const { return m_openDialogs; }
    QTimer *Timer_Main() const { return m_timer; }

    static QString ContactLine(const QString &email, const QString &qq, const QString &phone);

    // A later start of the program: the window comes back if minimised, on top, with the keyboard.
    void comeForward();
    // The system ends the program (a signal): it ends as after OK, without asking; a question
    // already open is answered OK.
    void endWithoutAsking();

Q_SIGNALS:
    // The user confirmed the exit and the window has closed: the program ends now.
    void closed();

protected:
    void FormCreate();
    void FormCloseQuery(QObject *Sender, bool &CanClose);
    void Timer_MainTimer();

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void commitData(QSessionManager &manager);
    bool askToClose();
    void closeEverythingElse();
    // Fits the minimum size, and the bounds unless the window is maximised on screen.
    void fitToScreen(bool unmapped);
    void movedToScreen();
    void watchScreen(QScreen *screen);
    void scheduleNextTick(const QDateTime &now);

    std::unique_ptr<Ui::TForm_Main> ui;
    Settings m_settings;
    TOpenDialogs *m_openDialogs = nullptr;
    TSkinData *m_skinData = nullptr;
    QTimer *m_timer = nullptr;
    // From the confirmed exit on, what the pages still raise is answered as refused.
    std::unique_ptr<TPageHold> m_closingHold;
    QPointer<QScreen> m_watchedScreen;
    TRestoredBounds m_restoredBounds{this, RestoredBounds};
    bool m_exitConfirmed = false;
    bool m_closed = false;
};
