#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <memory>

#include "AppInfo.h"
#include "DesktopTools.h"
#include "ExitQuestion.h"
#include "LoopbackServer.h"
#include "Main_Frm.h"
#include "TEmbeddedWB.h"
#include "TRzBitBtn.h"
#include "TRzLabel.h"
#include "TSkinCaption.h"
#include "TSkinCaptionButton.h"
#include "TSkinData.h"
#include "TSkinFrame.h"
#include "TSkinStyle.h"
#include "TSkinTheme.h"
#include "TStatusBar.h"
#include "TestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

namespace {

// What is on the screen at `area` (global coordinates): the real window as the user sees it.
QImage onScreen(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Pixels that changed between two pictures of one button in the band 3 to 5 pixels inside its edge,
// inside its frame and its tint and outside its text.
int changedInside(const QImage &before, const QImage &after)
{
    int changed = 0;
    for (int y = 0; y < qMin(before.height(), after.height()); ++y)
        for (int x = 0; x < qMin(before.width(), after.width()); ++x) {
            const int edge = qMin(qMin(x, y), qMin(before.width() - 1 - x, before.height() - 1 - y));
            if (edge >= 3 && edge <= 5 && qAbs(qGray(before.pixel(x, y)) - qGray(after.pixel(x, y))) > 40)
                ++changed;
        }
    return changed;
}

bool near(const QColor &a, const QColor &b, int tolerance = 14)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Kept for a look by eye when QUORNEL_SKIN_SHOTS names a folder.
void keepShot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUORNEL_SKIN_SHOTS");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

TSkinFrame *frameOf(const QWidget *window)
{
    return window->findChild<TSkinFrame *>(QString(), Qt::FindDirectChildrenOnly);
}

// What is wrong with the caption band and borders that only the skin paints, as on the screen;
// empty when they are right.
QString frameProblem(const QWidget *window, bool active)
{
    const TSkinTheme theme = TSkinTheme::builtIn();
    const TSkinFrame *frame = frameOf(window);
    if (!frame || !(window->windowFlags() & Qt::FramelessWindowHint))
        return QStringLiteral("not framed by the skin");
    const QRect outer = DesktopTools::outerGeometry(window);
    const QImage shot = onScreen(outer);
    const QRect client = frame->clientRect();

    // The caption band: a top-to-bottom gradient in the skin's caption colours, just above the client.
    const int x = client.left() + client.width() / 2;
    const QColor nearBottom = shot.pixelColor(x, client.top() - 3);
    const QColor expected = active ? theme.colours.captionActiveBottom : theme.colours.captionInactiveBottom;
    if (!near(nearBottom, expected, 28))
        return QStringLiteral("caption ") + describe(nearBottom);
    const QColor nearTop = shot.pixelColor(x, client.top() - theme.metrics.captionHeight + 3);
    if (nearTop.lightness() <= nearBottom.lightness() + 10)
        return QStringLiteral("caption without its gradient ") + describe(nearTop);

    // The borders, while the window is not maximised.
    if (client.left() > 0) {
        const QColor side = active ? theme.colours.borderActive : theme.colours.borderInactive;
        const QColor left = shot.pixelColor(2, client.top() + client.height() / 2);
        const QColor bottom = shot.pixelColor(x, shot.height() - 3);
        if (!near(left, side) || !near(bottom, side))
            return QStringLiteral("borders ") + describe(left) + u' ' + describe(bottom);
    }
    return {};
}

// The look (active or not) the caption of `window` was first painted in.
class FirstCaptionPaint : public QObject
{
public:
    explicit FirstCaptionPaint(const QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    bool seen() const { return m_seen; }
    bool active() const { return m_active; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *caption = qobject_cast<TSkinCaption *>(watched);
        if (!m_seen && event->type() == QEvent::Paint && caption && caption->window() == m_window) {
            m_seen = true;
            m_active = caption->activeLook();
        }
        return false;
    }

private:
    const QWidget *m_window;
    bool m_seen = false;
    bool m_active = false;
};

// The window itself has the focus. (QTest::qWaitForWindowActive counts a dialog as active as soon as
// its parent window is, before the window manager has activated the dialog at all.)
bool hasFocus(const QWidget *window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Qt knows where the window really is (the frame is ours, so its geometry is the outer one).
bool settled(const QWidget *window)
{
    return window->geometry() == DesktopTools::outerGeometry(window);
}

// The prompt as the skin draws it; true when every check passed.
bool checkSkinnedPrompt(TForm_MessageBox *d, bool keep)
{
    [&] {
        const TSkinFrame *frame = frameOf(d);
        QVERIFY(frame);
        // The frame goes around the client area, which keeps its size and its controls' places.
        const QRect client = frame->clientRect();
        QCOMPARE(client.size(), QSize(342, 173));
        QCOMPARE(d->findChild<TRzLabel *>(QStringLiteral("RzLabel1"))->geometry().translated(-client.topLeft()),
                 QRect(8, 8, 45, 15));
        QCOMPARE(d->Label_Tip()->geometry().translated(-client.topLeft()), QRect(21, 30, 300, 75));
        QCOMPARE(d->RzBitBtn_Ok()->geometry().translated(-client.topLeft()), QRect(86, 125, 75, 25));
        QCOMPARE(d->RzBitBtn_Cancel()->geometry().translated(-client.topLeft()), QRect(182, 125, 75, 25));
        const QRect outer = DesktopTools::outerGeometry(d);
        QCOMPARE(outer.size(), d->size());
        const QPoint off = outer.center() - d->screen()->geometry().center();
        QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2, "centred on the desktop");
        QVERIFY(d->windowFlags() & Qt::WindowStaysOnTopHint);

        // No caption buttons and no window menu.
        const TSkinCaption *caption = frame->caption();
        QVERIFY(caption->iconRect().isNull());
        for (const TSkinCaptionButton *b : {caption->minimiseButton(), caption->maximiseButton(), caption->closeButton()})
            QVERIFY(!b->isVisible());
        QVERIFY(!frame->windowMenu());
        QCOMPARE(caption->captionText(), AppTitle);

        QTRY_VERIFY2(settled(d), "placed");
        QTRY_VERIFY2(frameProblem(d, true).isEmpty(), qPrintable(frameProblem(d, true)));
        // The buttons are drawn as skinned bit-buttons: a lit gradient face (the button's own look
        // is flat) in the skin's frame colour, with the glyph still on it.
        for (const TRzBitBtn *b : {d->RzBitBtn_Ok(), d->RzBitBtn_Cancel()}) {
            const QImage shot = onScreen(QRect(b->mapToGlobal(QPoint()), b->size()));
            const QColor top = shot.pixelColor(shot.width() - 6, 3);
            const QColor bottom = shot.pixelColor(shot.width() - 6, shot.height() - 4);
            QVERIFY2(top.lightness() > bottom.lightness() + 8, qPrintable(describe(top) + u' ' + describe(bottom)));
            const QColor edge = shot.pixelColor(shot.width() / 2, 0);
            QVERIFY2(near(edge, QColor(0, 60, 116), 40), qPrintable(describe(edge)));
        }
        if (keep)
            keepShot(onScreen(outer), QStringLiteral("prompt_dialog"));
    }();
    return !QTest::currentTestFailed();
}

} // namespace

// The application skin: our own frame on every window, the chosen control kinds and popup menus
// in the skin, everything else in the standard look.
class TestSkin final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void activeTwiceChangesNothing();
    void mainWindowFrame();
    void captionButtonTooltips_data();
    void captionButtonTooltips();
    void chosenKindsOnly();
    void restoreMoveAndResizeThroughTheFrame();
    void windowMenu_data();
    void windowMenu();
    void promptSkinnedEachTime();
    void pageDialogsSkinned_data();
    void pageDialogsSkinned();
    void contextMenuSkinned();
    void windowMenuInTheStandardLook();
    void firstFrameInTheLookItKeeps_data();
    void firstFrameInTheLookItKeeps();
    // Last: once a native child window has existed, Qt on X11 starts later system moves from the
    // wrong pointer position, which would throw off the move test.
    void windowPutIntoAnotherWindowLosesItsFrame();

private:
    void drag(const QPoint &from, const QPoint &to);
    void bringBackMaximised();
    QRect screenRect() const { return m_form->screen()->geometry(); }

    LoopbackServer m_server;
    std::unique_ptr<TForm_Main> m_form;
    WindowDriver m_driver;
};

void TestSkin::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.route("/DemoQuornel", QByteArrayLiteral(
        "<!doctype html><html><head><meta charset='utf-8'><title>demo</title></head>"
        "<body style='margin:0;background:#ffffff'><div style='height:3000px'>仪器设备</div></body></html>"));
    TForm_Main::Settings settings = TForm_Main::Settings::fromBuild();
    settings.startUrl = m_server.url(QStringLiteral("/DemoQuornel"));
    m_form = std::make_unique<TForm_Main>(settings);
    QSignalSpy loaded(m_form->WebBrowser(), &QWebEngineView::loadFinished);
    m_form->showMaximized();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QVERIFY(loaded.wait(20000));
}

void TestSkin::cleanupTestCase()
{
    m_form.reset();
}

void TestSkin::init()
{
    if (!m_form->isActiveWindow())
        DesktopTools::wmActivate(m_form.get());
    QTRY_VERIFY(m_form->isActiveWindow());
}

void TestSkin::drag(const QPoint &from, const QPoint &to)
{
    // The drag runs while our event loop does, as a user's would.
    const QPoint step = from + QPoint(to.x() > from.x() ? 12 : -12, to.y() > from.y() ? 12 : -12);
    QVERIFY(DesktopTools::dragWhileRunning({from, step, to}, 300));
}

void TestSkin::bringBackMaximised()
{
    if (m_form->isMinimized() || !m_form->isMaximized()) {
        m_form->showMaximized();
        DesktopTools::wmActivate(m_form.get());
    }
    QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()), screenRect());
    QTRY_VERIFY(settled(m_form.get()));
    QTRY_VERIFY(m_form->isActiveWindow());
}

void TestSkin::activeTwiceChangesNothing()
{
    TSkinData *skin = m_form->SkinData_Main();
    QVERIFY(skin->active());
    QStyle *style = QApplication::style();
    const QRect geometry = m_form->geometry();
    skin->setActive(true);
    QCOMPARE(QApplication::style(), style);
    QCOMPARE(m_form->findChildren<TSkinFrame *>().size(), 1);
    QCOMPARE(m_form->geometry(), geometry);
    QVERIFY(qobject_cast<TSkinStyle *>(style));
}

void TestSkin::mainWindowFrame()
{
    bringBackMaximised();
    // Maximised is exactly the screen: the frame is inside the window, the window manager adds none.
    QCOMPARE(DesktopTools::outerGeometry(m_form.get()), screenRect());
    QCOMPARE(m_form->frameGeometry(), m_form->geometry());
    QTRY_VERIFY2(frameProblem(m_form.get(), true).isEmpty(), qPrintable(frameProblem(m_form.get(), true)));

    const TSkinCaption *caption = frameOf(m_form.get())->caption();
    QCOMPARE(caption->captionText(), AppTitle);
    for (const TSkinCaptionButton *b : {caption->minimiseButton(), caption->maximiseButton(), caption->closeButton()})
        QVERIFY(b->isVisible());
    // The close button is red on screen.
    const TSkinCaptionButton *close = caption->closeButton();
    const QColor closeFace = onScreen(QRect(close->mapToGlobal(QPoint(3, close->height() / 2)), QSize(1, 1))).pixelColor(0, 0);
    QVERIFY2(closeFace.red() > closeFace.blue() + 60, qPrintable(describe(closeFace)));

    // The status bar keeps its own standard look: on screen is exactly what it paints itself.
    TStatusBar *bar = m_form->StatusBar_Main();
    const QImage painted = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = onScreen(QRect(bar->mapToGlobal(QPoint()), bar->size())).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), painted.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < bar->panelRect(3).right(); ++x)
            differing += shown.pixel(x, y) != painted.pixel(x, y);
    QCOMPARE(differing, 0);
    const QColor face = shown.pixelColor(bar->panelRect(1).center().x(), 0);
    QVERIFY2(near(face, QApplication::style()->standardPalette().color(QPalette::Window), 2), qPrintable(describe(face)));

    m_form->showNormal();
    QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()), TForm_Main::RestoredBounds);
    QTRY_VERIFY(settled(m_form.get()));
    QTRY_VERIFY(m_form->isActiveWindow());
    QTRY_VERIFY2(frameProblem(m_form.get(), true).isEmpty(), qPrintable(frameProblem(m_form.get(), true)));
    keepShot(onScreen(TForm_Main::RestoredBounds), QStringLiteral("main_window"));
    bringBackMaximised();
}

void TestSkin::captionButtonTooltips_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QString>("tip");

    QTest::newRow("minimise") << int(TSkinCaptionButton::Minimise) << true << "最小化";
    QTest::newRow("restore, maximised") << int(TSkinCaptionButton::Maximise) << true << "还原";
    QTest::newRow("maximise, restored") << int(TSkinCaptionButton::Maximise) << false << "最大化";
    QTest::newRow("close") << int(TSkinCaptionButton::Close) << true << "关闭";
}

void TestSkin::captionButtonTooltips()
{
    QFETCH(int, kind);
    QFETCH(bool, maximised);
    QFETCH(QString, tip);

    bringBackMaximised();
    if (!maximised) {
        m_form->showNormal();
        QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()), TForm_Main::RestoredBounds);
        QTRY_VERIFY(settled(m_form.get()));
    }
    const TSkinCaption *caption = frameOf(m_form.get())->caption();
    const TSkinCaptionButton *button = kind == TSkinCaptionButton::Minimise ? caption->minimiseButton()
                                       : kind == TSkinCaptionButton::Maximise ? caption->maximiseButton()
                                                                               : caption->closeButton();
    // The pointer rests on the button, as the desktop's own caption buttons are asked.
    const QPoint centre = button->mapToGlobal(button->rect().center());
    DesktopTools::moveMouse(centre + QPoint(0, 1));
    DesktopTools::moveMouse(centre);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
    QTRY_COMPARE(QToolTip::text(), tip);
    const QPoint away = m_form->mapToGlobal(m_form->rect().center());
    DesktopTools::moveMouse(away);
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    bringBackMaximised();
}

void TestSkin::chosenKindsOnly()
{
    // One of each: the chosen kinds look different from the standard style, the others the same.
    QDialog dialog(m_form.get());
    auto *layout = new QVBoxLayout(&dialog);
    auto *button = new QPushButton(QStringLiteral("确定"), &dialog);
    auto *scroll = new QScrollBar(Qt::Horizontal, &dialog);
    scroll->setRange(0, 100);
    layout->addWidget(button);
    layout->addWidget(scroll);
    dialog.resize(300, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const auto *skinStyle = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(skinStyle);
    std::unique_ptr<QStyle> standard(QStyleFactory::create(skinStyle->baseStyle()->name()));
    QVERIFY(standard);
    auto standardLook = [&standard](QWidget *w) {
        QStyle *skin = w->style();
        w->setStyle(standard.get());
        const QImage image = w->grab().toImage();
        w->setStyle(skin);
        return image;
    };
    QCOMPARE(scroll->grab().toImage(), standardLook(scroll));
    const QImage skinned = button->grab().toImage();
    QVERIFY(skinned != standardLook(button));
    // Its outline is the skin's frame colour.
    QVERIFY2(near(skinned.pixelColor(skinned.width() / 2, 0), TSkinTheme::builtIn().colours.frame, 30),
             qPrintable(describe(skinned.pixelColor(skinned.width() / 2, 0))));
}

void TestSkin::windowPutIntoAnotherWindowLosesItsFrame()
{
    // A widget made without a parent is a window: given its native window while hidden it is framed,
    // and then put into a dialog (as a tool bar takes its widgets) it must not carry a caption there.
    QDialog dialog(m_form.get());
    auto *layout = new QVBoxLayout(&dialog);
    auto *loose = new QLineEdit;
    const QMargins margins = loose->contentsMargins();
    loose->hide();
    loose->winId();
    QVERIFY(frameOf(loose));
    layout->addWidget(loose);
    loose->show();
    dialog.resize(300, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!loose->isWindow());
    QTRY_VERIFY(!loose->findChild<TSkinCaption *>());
    QVERIFY(!frameOf(loose));
    QCOMPARE(loose->contentsMargins(), margins);
    QVERIFY(frameOf(&dialog));
}

void TestSkin::restoreMoveAndResizeThroughTheFrame()
{
    bringBackMaximised();
    const TSkinCaption *caption = frameOf(m_form.get())->caption();
    auto captionPoint = [caption] { return caption->mapToGlobal(QPoint(caption->width() / 2, caption->height() / 2)); };

    // Double-clicking the caption restores to the declared bounds, and maximises again.
    DesktopTools::doubleClick(captionPoint());
    QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()), TForm_Main::RestoredBounds);
    QTRY_VERIFY(settled(m_form.get()));

    // Dragging the caption moves the window, from where the drag was recognised on.
    const QPoint from = captionPoint();
    drag(from, from + QPoint(80, 50));
    auto moved = [this] { return DesktopTools::outerGeometry(m_form.get()).topLeft() - TForm_Main::RestoredBounds.topLeft(); };
    QTRY_VERIFY2(moved().x() >= 80 - 2 * QApplication::startDragDistance() && moved().x() <= 80
                     && moved().y() >= 50 - 2 * QApplication::startDragDistance() && moved().y() <= 50,
                 qPrintable(QStringLiteral("moved by %1,%2").arg(moved().x()).arg(moved().y())));
    QCOMPARE(DesktopTools::outerGeometry(m_form.get()).size(), TForm_Main::RestoredBounds.size());
    QTRY_VERIFY(settled(m_form.get()));

    // Dragging the bottom-right corner resizes it; it cannot get smaller than the minimum.
    QRect outer = DesktopTools::outerGeometry(m_form.get());
    drag(outer.bottomRight(), outer.bottomRight() + QPoint(120, 60));
    QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()).size(), outer.size() + QSize(120, 60));
    outer = DesktopTools::outerGeometry(m_form.get());
    drag(outer.bottomRight(), outer.bottomRight() - QPoint(400, 300));
    QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()).size(), TForm_Main::MinimumOuterSize);
    // The left border resizes from the left.
    outer = DesktopTools::outerGeometry(m_form.get());
    drag(QPoint(outer.left(), outer.center().y()), QPoint(outer.left() - 70, outer.center().y()));
    QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()), outer.adjusted(-70, 0, 0, 0));

    DesktopTools::doubleClick(captionPoint());
    QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()), screenRect());
}

void TestSkin::windowMenu_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("startMaximised");
    QTest::addColumn<bool>("byKey");

    QTest::newRow("restore") << "SkinMenu_Restore" << true << false;
    QTest::newRow("maximise, by Alt+Space") << "SkinMenu_Maximise" << false << true;
    QTest::newRow("minimise") << "SkinMenu_Minimise" << false << false;
    QTest::newRow("move") << "SkinMenu_Move" << false << false;
    QTest::newRow("size") << "SkinMenu_Size" << false << false;
    QTest::newRow("close asks the exit question") << "SkinMenu_Close" << true << false;
}

void TestSkin::windowMenu()
{
    QFETCH(QString, action);
    QFETCH(bool, startMaximised);
    QFETCH(bool, byKey);

    bringBackMaximised();
    if (!startMaximised) {
        m_form->showNormal();
        QTRY_VERIFY(!DesktopTools::wmState(DesktopTools::windowId(m_form.get())).contains(QLatin1String("MAXIMIZED")));
        m_form->setGeometry(TForm_Main::RestoredBounds);
        QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()), TForm_Main::RestoredBounds);
        QTRY_VERIFY(settled(m_form.get()));
        QTRY_VERIFY(m_form->isActiveWindow());
    }
    TSkinFrame *frame = frameOf(m_form.get());
    const QRect before = DesktopTools::outerGeometry(m_form.get());
    if (byKey) {
        // Openbox keeps a real Alt+Space for its own window menu, so the key goes to us directly.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_form.get(), Qt::Key_Space,
                        Qt::AltModifier);
    } else {
        DesktopTools::click(frame->caption()->mapToGlobal(frame->caption()->iconRect().center()));
    }
    QTRY_VERIFY(frame->windowMenu() && frame->windowMenu()->isVisible());
    QMenu *menu = frame->windowMenu();
    QAction *item = menu->findChild<QAction *>(action);
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    if (action == QLatin1String("SkinMenu_Restore"))
        keepShot(onScreen(menu->geometry().adjusted(-40, -40, 40, 10)), QStringLiteral("window_menu"));

    if (action == QLatin1String("SkinMenu_Close"))
        m_driver.answer(ExitQuestion::answers({ExitQuestion::keys(QStringLiteral("Escape"))}));
    DesktopTools::click(menu->mapToGlobal(menu->actionGeometry(item).center()));
    QTRY_VERIFY(!menu->isVisible());

    if (action == QLatin1String("SkinMenu_Restore")) {
        QTRY_VERIFY(!m_form->isMaximized());
        QTRY_VERIFY(DesktopTools::outerGeometry(m_form.get()).width() < screenRect().width());
    } else if (action == QLatin1String("SkinMenu_Maximise")) {
        QTRY_COMPARE(DesktopTools::outerGeometry(m_form.get()), screenRect());
    } else if (action == QLatin1String("SkinMenu_Minimise")) {
        QTRY_VERIFY(m_form->isMinimized());
    } else if (action == QLatin1String("SkinMenu_Move") || action == QLatin1String("SkinMenu_Size")) {
        // The platform's move or resize follows the pointer until the next click. (Openbox measures
        // the pointer's travel from where it last saw it, the click on the caption icon.) When the
        // window manager has taken the pointer for it is not told to its clients: time for it to.
        QTest::qWait(300);
        DesktopTools::moveMouseByAndClick(QPoint(60, 40), 300);
        auto after = [this] { return DesktopTools::outerGeometry(m_form.get()); };
        if (action == QLatin1String("SkinMenu_Move")) {
            QTRY_VERIFY(after().left() >= before.left() + 60 && after().top() >= before.top() + 40);
            QCOMPARE(after().size(), before.size());
        } else {
            QTRY_VERIFY(after().width() >= before.width() + 60 && after().height() >= before.height() + 40);
            QCOMPARE(after().topLeft(), before.topLeft());
        }
    } else if (action == QLatin1String("SkinMenu_Close")) {
        QTRY_COMPARE(m_driver.shown(), 1);
        QTRY_VERIFY(Form_MessageBox.isNull());
        QVERIFY(m_form->isVisible());
    }
    bringBackMaximised();
}

void TestSkin::promptSkinnedEachTime()
{
    for (int round = 0; round < 2; ++round) {
        bool checked = false;
        m_driver.answer(ExitQuestion::answers({[&checked, round](TForm_MessageBox *d) {
            checked = checkSkinnedPrompt(d, round == 0);
            DesktopTools::key(QStringLiteral("Escape"));
        }}));
        QVERIFY(!ShowMessageBox(ExitPrompt));
        QVERIFY(!m_driver.timedOut());
        QVERIFY(checked);
    }
    // While the prompt was up the main window looked inactive; now it is active again.
    QTRY_VERIFY(m_form->isActiveWindow());
}

void TestSkin::pageDialogsSkinned_data()
{
    QTest::addColumn<bool>("messageBox");
    QTest::newRow("message box, as a page's alert") << true;
    QTest::newRow("dialog with a layout") << false;
}

void TestSkin::pageDialogsSkinned()
{
    QFETCH(bool, messageBox);

    bringBackMaximised();
    std::unique_ptr<QDialog> dialog;
    if (messageBox) {
        dialog = std::make_unique<QMessageBox>(QMessageBox::Information, AppTitle, QStringLiteral("来自页面的提示"),
                                               QMessageBox::Ok, m_form.get());
    } else {
        dialog = std::make_unique<QDialog>(m_form.get());
        dialog->setWindowTitle(AppTitle);
        auto *layout = new QVBoxLayout(dialog.get());
        layout->addWidget(new QLabel(QStringLiteral("请输入："), dialog.get()));
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog.get());
        connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
        layout->addWidget(buttons);
    }
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->open();
    QVERIFY(hasFocus(dialog.get()));

    const TSkinFrame *frame = frameOf(dialog.get());
    QVERIFY(frame);
    QCOMPARE(frame->caption()->captionText(), AppTitle);
    // The layout kept room for everything inside the client area.
    const QRect client = frame->clientRect();
    for (QWidget *child : dialog->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLabel *>(child) || qobject_cast<QDialogButtonBox *>(child))
            QVERIFY(client.contains(child->geometry()));
    QTRY_VERIFY(!m_form->isActiveWindow());
    QTRY_COMPARE(dialog->geometry(), DesktopTools::outerGeometry(dialog.get()));
    QTRY_VERIFY2(frameProblem(dialog.get(), true).isEmpty(), qPrintable(frameProblem(dialog.get(), true)));
    QTRY_VERIFY2(frameProblem(m_form.get(), false).isEmpty(), qPrintable(frameProblem(m_form.get(), false)));
    if (messageBox)
        keepShot(onScreen(DesktopTools::outerGeometry(dialog.get())), QStringLiteral("script_alert"));

    auto *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    const QImage face = onScreen(QRect(ok->mapToGlobal(QPoint()), ok->size()));
    QVERIFY2(near(face.pixelColor(face.width() / 2, 0), QColor(0, 60, 116), 40),
             qPrintable(describe(face.pixelColor(face.width() / 2, 0))));
    if (auto *cancel = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)) {
        // The button the keyboard is on is marked inside its frame, as the exit question's are: a
        // tint of the frame alone looked like the default button's beside it.
        const QRect at(cancel->mapToGlobal(QPoint()), cancel->size());
        const QImage before = onScreen(at);
        DesktopTools::key(QStringLiteral("Tab"));
        QTRY_VERIFY(cancel->hasFocus());
        QTRY_VERIFY2(changedInside(before, onScreen(at)) > 10, qPrintable(QString::number(changedInside(before, onScreen(at)))));
    }
    DesktopTools::click(ok->mapToGlobal(ok->rect().center()));
    QVERIFY(finished.wait(5000));
}

void TestSkin::firstFrameInTheLookItKeeps_data()
{
    QTest::addColumn<bool>("activates");
    QTest::addColumn<bool>("afterMenu");
    QTest::newRow("shown to be used: active from its first frame") << true << false;
    QTest::newRow("shown as a popup menu closes: active all the same") << true << true;
    QTest::newRow("shown without activating: inactive throughout") << false << false;
}

void TestSkin::firstFrameInTheLookItKeeps()
{
    QFETCH(bool, activates);
    QFETCH(bool, afterMenu);
    bringBackMaximised();
    if (afterMenu) {
        // As when a menu's action opens a dialog: the focus goes back from the menu meanwhile.
        QMenu menu(m_form.get());
        menu.addAction(QStringLiteral("打印…"));
        menu.popup(m_form->mapToGlobal(m_form->rect().center()));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        DesktopTools::key(QStringLiteral("Escape"));
        QTRY_VERIFY(!menu.isVisible());
    }
    QDialog dialog(m_form.get());
    dialog.setWindowTitle(AppTitle);
    dialog.resize(320, 160);
    dialog.setAttribute(Qt::WA_ShowWithoutActivating, !activates);
    const FirstCaptionPaint first(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY(first.seen());
    // A window is drawn while the window manager is still to activate it: no flash of the wrong look.
    QCOMPARE(first.active(), activates);
    if (activates)
        QVERIFY(hasFocus(&dialog));
    QTRY_COMPARE(dialog.geometry(), DesktopTools::outerGeometry(&dialog));
    QTRY_VERIFY2(frameProblem(&dialog, activates).isEmpty(), qPrintable(frameProblem(&dialog, activates)));
    QCOMPARE(m_form->isActiveWindow(), !activates);
}

void TestSkin::contextMenuSkinned()
{
    bringBackMaximised();
    const TSkinTheme theme = TSkinTheme::builtIn();
    QWidget *view = m_form->WebBrowser();
    const QPoint at = view->mapToGlobal(QPoint(view->width() / 3, view->height() / 3));
    DesktopTools::click(at, 3);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    // The engine's menu deletes itself once closed.
    const QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QTRY_VERIFY(QTest::qWaitForWindowExposed(menu));
    QTRY_VERIFY(!onScreen(menu->geometry()).isNull());
    const QImage shot = onScreen(menu->geometry());
    const QColor edge = shot.pixelColor(0, shot.height() / 2);
    const QColor gutter = shot.pixelColor(8, shot.height() / 2);
    const QColor background = shot.pixelColor(shot.width() - 6, shot.height() - 4);
    QVERIFY2(near(edge, theme.colours.frame, 4), qPrintable(describe(edge)));
    QVERIFY2(near(gutter, theme.colours.menuGutter, 4), qPrintable(describe(gutter)));
    QVERIFY2(near(background, theme.colours.menuBackground, 4), qPrintable(describe(background)));
    keepShot(onScreen(menu->geometry().adjusted(-20, -20, 20, 20)), QStringLiteral("context_menu"));
    DesktopTools::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!menu || !menu->isVisible());
}

void TestSkin::windowMenuInTheStandardLook()
{
    // The window menu is not among the chosen kinds: unlike the page's menu it keeps the standard look.
    bringBackMaximised();
    const TSkinTheme theme = TSkinTheme::builtIn();
    TSkinFrame *frame = frameOf(m_form.get());
    DesktopTools::click(frame->caption()->mapToGlobal(frame->caption()->iconRect().center()));
    QTRY_VERIFY(frame->windowMenu() && frame->windowMenu()->isVisible());
    QMenu *menu = frame->windowMenu();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTRY_VERIFY(!onScreen(menu->geometry()).isNull());
    const QImage shot = onScreen(menu->geometry()).convertToFormat(QImage::Format_RGB32);
    keepShot(shot, QStringLiteral("window_menu_look"));

    const QColor edge = shot.pixelColor(0, shot.height() / 2);
    const QColor gutter = shot.pixelColor(8, shot.height() / 2);
    QVERIFY2(!near(edge, theme.colours.frame, 20), qPrintable(describe(edge)));
    QVERIFY2(!near(gutter, theme.colours.menuGutter, 4), qPrintable(describe(gutter)));
    // On screen is what the standard style paints for the same menu.
    const auto *skinStyle = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(skinStyle);
    menu->setStyle(skinStyle->baseStyle());
    const QImage standard = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    menu->setStyle(nullptr);
    QCOMPARE(shot.size(), standard.size());
    for (const QPoint &at : {QPoint(0, shot.height() / 2), QPoint(8, shot.height() / 2),
                             QPoint(shot.width() - 6, shot.height() - 4), QPoint(shot.width() / 2, 1)})
        QVERIFY2(near(shot.pixelColor(at), standard.pixelColor(at), 2),
                 qPrintable(describe(shot.pixelColor(at)) + u' ' + describe(standard.pixelColor(at))));
    DesktopTools::key(QStringLiteral("Escape"));
    QTRY_VERIFY(!menu->isVisible());
}

QUORNEL_TEST_MAIN(TestSkin)
#include "tst_skin.moc"
