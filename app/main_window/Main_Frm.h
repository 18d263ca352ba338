#pragma once

#include <QMainWindow>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace Ui {
class TForm_Main;
}
class QDateTime;
class QSessionManager;
class TEmbeddedWB;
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
    // window, so these are the widget's own geometry.
    static constexpr QRect RestoredBounds{193, 106, 1024, 768};
    static constexpr QSize MinimumOuterSize{1024, 768};

    explicit TForm_Main(const Settings &settings, QWidget *parent = nullptr);
    ~TForm_Main() override;

    TEmbeddedWB *WebBrowser() const;
    TStatusBar *StatusBar_Main() const;
    TSkinData *SkinData_Main() const { return m_skinData; }
    QTimer *Timer_Main() const { return m_timer; }

    static QString ContactLine(const QString &email, const QString &qq, const QString &phone);

protected:
    void FormCreate();
    void FormCloseQuery(QObject *Sender, bool &CanClose);
    void Timer_MainTimer();

    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void commitData(QSessionManager &manager);
    void scheduleNextTick(const QDateTime &now);

    std::unique_ptr<Ui::TForm_Main> ui;
    Settings m_settings;
    TSkinData *m_skinData = nullptr;
    QTimer *m_timer = nullptr;
    bool m_exitConfirmed = false;
};
