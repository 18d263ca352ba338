#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "AppInfo.h"
#include "DesktopTools.h"
#include "ExitQuestion.h"
#include "HostPageFixture.h"
#include "TEmbeddedWB.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"

// A page's alert, confirm and prompt as the program asks them: in its own dialog, in the
// application's name, for the page only; and a page that asks again and again can be stopped.
class TestScriptDialogs final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_host.start()); }
    void init() { m_host.prepare(); }

    void scriptDialogs_data();
    void scriptDialogs();
    void dialogLoopCanBeStopped();

private:
    HostPageFixture m_host;
};

void TestScriptDialogs::scriptDialogs_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("promptDefault");
    QTest::addColumn<QString>("keys");     // xdotool key names, pressed in the dialog
    QTest::addColumn<QString>("typed");    // typed into the dialog first, if any
    QTest::addColumn<QVariant>("expected"); // what the page's call returned

    QTest::newRow("alert, Enter") << "alert('设备已保存。\\n<b>第二行</b>')" << "设备已保存。\n<b>第二行</b>"
                                  << QString() << "Return" << QString() << QVariant();
    // Longer than the widest message line: wrapped, and the window as tall as all of it.
    const QString longText = QStringLiteral("这是一条很长的提示信息，用来检查对话框是否会截断文本。").repeated(6);
    QTest::newRow("alert, long message shown whole") << "alert('" + longText + "')" << longText << QString()
                                                    << "Return" << QString() << QVariant();
    QTest::newRow("confirm, Enter is OK") << "confirm('删除这台仪器？')" << "删除这台仪器？" << QString()
                                          << "Return" << QString() << QVariant(true);
    QTest::newRow("confirm, Escape is Cancel") << "confirm('删除这台仪器？')" << "删除这台仪器？" << QString()
                                               << "Escape" << QString() << QVariant(false);
    QTest::newRow("prompt, typed and Enter") << "prompt('仪器编号：', 'A-001')" << "仪器编号：" << "A-001"
                                             << "Return" << "B-27" << QVariant(QStringLiteral("B-27"));
    QTest::newRow("prompt, default kept") << "prompt('仪器编号：', 'A-001')" << "仪器编号：" << "A-001"
                                          << "Return" << QString() << QVariant(QStringLiteral("A-001"));
    QTest::newRow("prompt, Escape is null") << "String(prompt('仪器编号：', 'A-001'))" << "仪器编号：" << "A-001"
                                            << "Escape" << "B-27" << QVariant(QStringLiteral("null"));
}

void TestScriptDialogs::scriptDialogs()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    QFETCH(QString, promptDefault);
    QFETCH(QString, keys);
    QFETCH(QString, typed);
    QFETCH(QVariant, expected);

    struct Seen
    {
        QString className;
        DesktopTools::WindowLook look;
        QString text;
        QString promptText;
        bool promptShown = false;
        bool messageWhole = false;
        bool pageTookInput = true;
        bool windowBlocked = true;
        QWidget *parentWindow = nullptr;
    } seen;
    m_host.driver().answer(HostPageFixture::dialogAnswers({[&](QWidget *d) {
        seen.className = QString::fromLatin1(d->metaObject()->className());
        seen.look = DesktopTools::lookOf(d);
        // Only the page waits: the window's caption (and so its close) keeps working.
        seen.pageTookInput = m_host.form()->WebBrowser()->isEnabled();
        seen.windowBlocked = QApplication::activeModalWidget() != nullptr;
        seen.parentWindow = d->parentWidget() ? d->parentWidget()->window() : nullptr;
        if (auto *label = d->findChild<QLabel *>(QStringLiteral("Label_Message"))) {
            seen.text = label->text();
            seen.messageWhole = label->height() >= label->heightForWidth(label->width())
                && d->rect().contains(QRect(label->mapTo(d, QPoint(0, 0)), label->size()));
        }
        if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("Edit_Prompt"))) {
            seen.promptShown = edit->isVisible();
            seen.promptText = edit->text();
        }
        if (!typed.isEmpty())
            DesktopTools::type(typed, 20);
        DesktopTools::key(keys);
    }}));
    const QVariant result = m_host.evaluate(script);
    QCOMPARE(m_host.driver().shown(), 1);

    QCOMPARE(seen.className, QStringLiteral("TScriptDialog"));
    QCOMPARE(seen.look.title, AppTitle);
    QCOMPARE(seen.look.icon16, HostPageFixture::appIcon16());
    QCOMPARE(seen.look.transientFor, DesktopTools::windowId(m_host.form()));
    QVERIFY(!seen.pageTookInput);
    QVERIFY(!seen.windowBlocked);
    QVERIFY(m_host.form()->WebBrowser()->isEnabled());
    QCOMPARE(seen.parentWindow, m_host.form());
    QCOMPARE(seen.text, message);
    QVERIFY(seen.messageWhole);
    QCOMPARE(seen.promptShown, !promptDefault.isEmpty());
    if (!promptDefault.isEmpty())
        QCOMPARE(seen.promptText, promptDefault);
    QCOMPARE(result, expected);
}

void TestScriptDialogs::dialogLoopCanBeStopped()
{
    // Coming from another site: the page starts with a clean record.
    m_host.form()->WebBrowser()->Navigate2(QUrl(QStringLiteral("about:blank")));
    QTRY_COMPARE(m_host.form()->WebBrowser()->url(), QUrl(QStringLiteral("about:blank")));
    QVERIFY(m_host.open(QStringLiteral("dialogs.html")));
    QList<bool> offered;
    auto take = [&](bool stop) {
        return [&offered, stop](QWidget *d) {
            auto *box = d->findChild<QCheckBox *>(QStringLiteral("CheckBox_Suppress"));
            offered << (box && box->isVisible());
            // The skinned frame may still be settling where the window lies: click where the window
            // manager has put it, until the box takes it.
            for (int i = 0; stop && box && box->isVisible() && !box->isChecked() && i < 5; ++i) {
                static_cast<void>(QTest::qWaitFor([d] { return d->geometry() == DesktopTools::outerGeometry(d); }, 5000));
                DesktopTools::click(box->mapToGlobal(QPoint(8, box->height() / 2)));
                if (QTest::qWaitFor([box] { return box->isChecked(); }, 500))
                    break;
            }
            const bool checked = !stop || (box && box->isChecked());
            // Answer in every case, so that a failure cannot leave the page blocked in its dialog.
            DesktopTools::key(QStringLiteral("Return"));
            QVERIFY(checked);
        };
    };
    m_host.driver().answer(HostPageFixture::dialogAnswers({take(false), take(true)}));
    QCOMPARE(m_host.evaluate(QStringLiteral("var n = 0; for (; n < 100; ++n) alert('第 ' + n + ' 次'); 'left after ' + n")),
             QVariant(QStringLiteral("left after 100")));
    QCOMPARE(m_host.driver().shown(), 2);
    QCOMPARE(offered, QList<bool>({false, true}));
    // The stopped page gets quiet answers to its questions.
    QCOMPARE(m_host.evaluate(QStringLiteral("confirm('还在吗？')")), QVariant(false));
    QCOMPARE(m_host.driver().shown(), 2);

    // Closing the window still asks the exit question.
    m_host.driver().stop();
    WindowDriver prompt;
    prompt.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("Escape"))}));
    DesktopTools::wmClose(m_host.form());
    QTRY_COMPARE_WITH_TIMEOUT(prompt.shown(), 1, 15000);
    QTRY_VERIFY(!Form_MessageBox);
    QVERIFY(m_host.form()->isVisible());
}

QUORNEL_TEST_MAIN(TestScriptDialogs)
#include "tst_script_dialogs.moc"
