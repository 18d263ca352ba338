#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "AppInfo.h"
#include "DesktopTools.h"
#include "HostPageFixture.h"
#include "TEmbeddedWB.h"
#include "TestMain.h"

// The question before leaving or reloading a page that asks for it (beforeunload), in the
// application's name, and what each answer does.
class TestLeavePage final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_host.start()); }
    void init() { m_host.prepare(); }

    void leavePageQuestion_data();
    void leavePageQuestion();

private:
    HostPageFixture m_host;
};

void TestLeavePage::leavePageQuestion_data()
{
    QTest::addColumn<bool>("reload");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("left");

    QTest::newRow("Enter leaves") << false << "Return" << true;
    QTest::newRow("Escape stays") << false << "Escape" << false;
    // F5 asks in a reload's words, as browsers do.
    QTest::newRow("F5, Enter reloads") << true << "Return" << true;
    QTest::newRow("F5, Escape stays") << true << "Escape" << false;
}

void TestLeavePage::leavePageQuestion()
{
    QFETCH(bool, reload);
    QFETCH(QString, keys);
    QFETCH(bool, left);

    QVERIFY(m_host.open(QStringLiteral("dialogs.html?guard")));
    const QUrl guarded = m_host.form()->WebBrowser()->url();
    // The engine asks before leaving only a page the user has interacted with.
    // A freshly loaded page may not take input yet: click again until it has seen one.
    bool active = false;
    for (int attempt = 0; attempt < 5 && !active; ++attempt) {
        DesktopTools::click(m_host.pagePointToGlobal(QPoint(300, 300)));
        active = QTest::qWaitFor(
            [&] { return m_host.evaluate(QStringLiteral("navigator.userActivation.hasBeenActive")).toBool(); }, 2000);
    }
    QVERIFY(active);

    DesktopTools::WindowLook look;
    QString text;
    QStringList buttons;
    bool pageTookInput = true;
    m_host.driver().answer(HostPageFixture::dialogAnswers({[&](QWidget *d) {
        look = DesktopTools::lookOf(d);
        pageTookInput = m_host.form()->WebBrowser()->isEnabled();
        if (auto *label = d->findChild<QLabel *>(QStringLiteral("Label_Message")))
            text = label->text();
        for (const QPushButton *button : d->findChildren<QPushButton *>())
            buttons << button->text();
        DesktopTools::key(keys);
    }}));
    QSignalSpy finished(m_host.form()->WebBrowser()->page(), &QWebEnginePage::loadFinished);
    // Gone with the document when it is loaded again.
    QVERIFY(m_host.evaluate(QStringLiteral("window.before = true")).toBool());
    if (reload)
        DesktopTools::key(QStringLiteral("F5"));
    else
        m_host.form()->WebBrowser()->Navigate2(m_host.server().url(QStringLiteral("/host/file.html")));
    QTRY_COMPARE_WITH_TIMEOUT(m_host.driver().shown(), 1, 15000);
    // The answer's outcome first: a page left half-way would ask again when the next test leaves it.
    if (left && reload) {
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);
        QCOMPARE(m_host.form()->WebBrowser()->url(), guarded);
        QCOMPARE(m_host.evaluate(QStringLiteral("typeof window.before")).toString(), QStringLiteral("undefined"));
    } else if (left) {
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 15000);
        QCOMPARE(m_host.form()->WebBrowser()->url().path(), QStringLiteral("/host/file.html"));
    } else {
        // Staying: the page is still the guarded one and answers.
        QCOMPARE(m_host.evaluate(QStringLiteral("location.search")).toString(), QStringLiteral("?guard"));
        QCOMPARE(m_host.form()->WebBrowser()->url(), guarded);
        QVERIFY(m_host.evaluate(QStringLiteral("unguard()")).toBool());
    }
    QCOMPARE(look.title, AppTitle);
    QCOMPARE(look.icon16, HostPageFixture::appIcon16());
    QVERIFY(!pageTookInput);
    const QString question = reload ? QStringLiteral("要重新加载此网站吗？") : QStringLiteral("要离开此网页吗？");
    const QString go = reload ? QStringLiteral("重新加载") : QStringLiteral("离开");
    QVERIFY2(text.startsWith(question), qPrintable(text));
    QVERIFY2(buttons.contains(go) && buttons.contains(QStringLiteral("取消")), qPrintable(buttons.join(u',')));
    QCOMPARE(m_host.form()->windowTitle(), AppTitle);
}

QUORNEL_TEST_MAIN(TestLeavePage)
#include "tst_leave_page.moc"
