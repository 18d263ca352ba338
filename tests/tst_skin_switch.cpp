#include <QApplication>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <memory>

#include "TSkinCaption.h"
#include "TSkinCaptionText.h"
#include "TSkinData.h"
#include "TSkinFrame.h"
#include "TSkinStyle.h"
#include "DesktopTestMain.h"

// The skin engine changes the application itself (its style, an application event filter, the
// caption worker's drawn texts); switched off or destroyed, it gives all of that back.
class TestSkinSwitch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void applicationGivenBack_data();
    void applicationGivenBack();
};

namespace {

bool framed(const QWidget &window)
{
    return window.findChild<TSkinFrame *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

} // namespace

void TestSkinSwitch::applicationGivenBack_data()
{
    QTest::addColumn<bool>("destroyed");
    QTest::newRow("switched off") << false;
    QTest::newRow("destroyed") << true;
}

void TestSkinSwitch::applicationGivenBack()
{
    QFETCH(bool, destroyed);
    const QString styleName = QApplication::style()->name();
    QVERIFY(!qobject_cast<TSkinStyle *>(QApplication::style()));
    const QString caption = QGuiApplication::applicationDisplayName();
    const QFont font = TSkinCaption::captionFont(QApplication::font());
    const qreal ratio = qApp->devicePixelRatio();

    auto skin = std::make_unique<TSkinData>();
    skin->setActive(true);
    QVERIFY(qobject_cast<TSkinStyle *>(QApplication::style()));
    QTRY_VERIFY(!TSkinCaptionText::image(caption, font, ratio).isNull());
    {
        QWidget window;
        window.resize(240, 120);
        window.show();
        QVERIFY(framed(window));
    }

    if (destroyed)
        skin.reset();
    else
        skin->setActive(false);
    QVERIFY(!qobject_cast<TSkinStyle *>(QApplication::style()));
    QCOMPARE(QApplication::style()->name(), styleName);
    QVERIFY(TSkinCaptionText::image(caption, font, ratio).isNull());
    // Nothing watches the windows any more: one shown now keeps the window manager's frame.
    QWidget window;
    window.resize(240, 120);
    window.show();
    QVERIFY(!framed(window));
}

QUORNEL_DESKTOP_TEST_MAIN(TestSkinSwitch)
#include "tst_skin_switch.moc"
