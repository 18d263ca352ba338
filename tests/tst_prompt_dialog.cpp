/*
 * Puts up the modal message box through ShowMessageBox and checks both what the box shows and the
 * yes or no that the call returns. The call blocks until the box is closed, so each test first
 * hands m_driver the actions to perform on the open box and only then asks the question. Those
 * actions run while the call is waiting, copy what they see into locals of the test, and usually
 * end with a real key press that closes the box. The tests share m_driver, and the closing checks
 * look for boxes left alive and for a Form_MessageBox pointer that was not cleared.
 */
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <utility>

#include "AppInfo.h"
#include "DesktopTools.h"
#include "ExitQuestion.h"
#include "ModalResult.h"
#include "TOpenDialogs.h"
#include "TRzBitBtn.h"
#include "TRzLabel.h"
#include "DesktopTestMain.h"
#include "Unit_MessageBox.h"
#include "WindowDriver.h"

// The exit question box: its layout, its keyboard and mouse rules, and its lifetime.
class TestPromptDialog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void layoutAndLook();
    void answers_data();
    void answers();
    void messageText_data();
    void messageText();
    void eachCallBuildsItsOwnDialog();
    void repeatedQuestionJoinsTheOpenOne();
    void otherQuestionInTheExitQuestionsWordsIsNotIt();
    void exitQuestionJoinedByItself();
    void dialogDestroyedWhileOpen();

private:
    // Counts the message boxes that still exist, hidden ones included, so a box that was closed
    // but not deleted shows up.
    static int liveDialogs();
    WindowDriver m_driver;
};

int TestPromptDialog::liveDialogs()
{
    // A box given to deleteLater lives on until its deferred delete event is delivered. Delivering
    // those events first keeps a box that is already on its way out from being counted as left
    // over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int count = 0;
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<TForm_MessageBox *>(w))
            ++count;
    return count;
}

// Qt Test runs this before each test function and each data row, so a box left over from one row
// is reported at the start of the next.
void TestPromptDialog::init()
{
    QCOMPARE(liveDialogs(), 0);
    QVERIFY(Form_MessageBox.isNull());
}

void TestPromptDialog::layoutAndLook()
{
    // Filled in while the box is open and compared after ShowMessageBox has returned, when the box
    // itself can no longer be asked.
    struct Seen
    {
        QSize client;
        QString title;
        Qt::WindowFlags flags;
        QPoint centreOffset;
        QString wmState;
        QString focus;
    } seen;
    // The driver waits longer than the box is given to settle below, so a box that never does is
    // reported as off centre, not as a question nobody answered.
    m_driver.answer(ExitQuestion::answers({[&seen](TForm_MessageBox *d) {
        // QVERIFY and QCOMPARE inside this lambda return from the lambda, not from the test, so a
        // failed check also skips the Escape at its end.
        seen.client = d->size();
        seen.title = d->windowTitle();
        seen.flags = d->windowFlags();
        // The box is centred again, frame included, once the window manager has framed it (without
        // X11, once Qt has learnt the frame): let that move land, however long a busy machine takes.
        auto offset = [d] { return DesktopTools::outerGeometry(d).center() - d->screen()->geometry().center(); };
        // Event processing goes on during this wait, which lets the window manager's move arrive.
        // On a timeout the code carries on, so the check after the call can report the actual
        // offset.
        if (!QTest::qWaitFor([&] { return qAbs(offset().x()) <= 2 && qAbs(offset().y()) <= 2; }, 20000))
            qWarning("the box did not settle in the centre");
        seen.centreOffset = offset();
        seen.wmState = DesktopTools::wmState(DesktopTools::windowId(d));
        // There is no focus widget when the application is not active; the empty name then fails
        // the later comparison instead of dereferencing null.
        seen.focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();

        auto *heading = d->findChild<TRzLabel *>(QStringLiteral("RzLabel1"));
        QVERIFY(heading);
        QCOMPARE(heading->geometry(), QRect(8, 8, 45, 15));
        QCOMPARE(heading->text(), QStringLiteral("提示："));
        QCOMPARE(heading->textColor(), QColor(0, 0, 128));
        QCOMPARE(d->Label_Tip()->geometry(), QRect(21, 30, 300, 75));
        QCOMPARE(d->Label_Tip()->textColor(), QColor(0, 0, 128));
        QVERIFY(d->Label_Tip()->wordWrap());
        // The mask leaves out the other alignment bits, so only the two centring flags are
        // compared.
        QCOMPARE(d->Label_Tip()->alignment() & (Qt::AlignHCenter | Qt::AlignVCenter),
                 Qt::AlignHCenter | Qt::AlignVCenter);
        QCOMPARE(d->font().family(), QStringLiteral("宋体"));
        QCOMPARE(d->font().pixelSize(), 15);

        struct Button
        {
            TRzBitBtn *button;
            QRect geometry;
            QString caption;
            int result;
        };
        // The pair is centred in the 342 wide box to within a pixel: 86 are free on the left, and
        // 342 - (182 + 75) = 85 on the right.
        for (const Button &b : {Button{d->RzBitBtn_Ok(), {86, 125, 75, 25}, QStringLiteral("确定"), mrOk},
                                Button{d->RzBitBtn_Cancel(), {182, 125, 75, 25}, QStringLiteral("取消"), mrCancel}}) {
            QCOMPARE(b.button->geometry(), b.geometry);
            QCOMPARE(b.button->text(), b.caption);
            QCOMPARE(b.button->modalResult(), b.result);
            QCOMPARE(b.button->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(b.button->hotTrack());
            QCOMPARE(b.button->frameColor(), QColor(0, 60, 116));
            QCOMPARE(b.button->faceColor(), QColor(244, 244, 240));
        }
        // Cancel being the default is what makes a plain Enter answer no.
        QVERIFY(d->RzBitBtn_Cancel()->isDefault());
        QVERIFY(!d->RzBitBtn_Ok()->isDefault());

        // Tab order: Cancel first, then OK.
        QCOMPARE(d->RzBitBtn_Cancel()->nextInFocusChain(), d->RzBitBtn_Ok());

        // The glyphs are painted: the tick is green, the cross is red.
        const QImage ok = d->RzBitBtn_Ok()->grab().toImage();
        const QImage cancel = d->RzBitBtn_Cancel()->grab().toImage();
        auto hasColour = [](const QImage &img, auto predicate) {
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (predicate(img.pixelColor(x, y)))
                        return true;
            return false;
        };
        // One matching pixel is enough, so the limits must rule out the button's own colours. The
        // face (244, 244, 240) has too much red for the first test and too much green for the
        // second; the frame (0, 60, 116) has too little green for the first and too little red for
        // the second.
        QVERIFY(hasColour(ok, [](QColor c) { return c.green() > 120 && c.red() < 100 && c.blue() < 100; }));
        QVERIFY(hasColour(cancel, [](QColor c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; }));
        // On a screen scaled 2x they are drawn from their pictures at twice the pixels, not enlarged.
        for (const auto &[button, art] : {std::pair{d->RzBitBtn_Ok(), QStringLiteral(":/glyphs/ok@2x.png")},
                                          std::pair{d->RzBitBtn_Cancel(), QStringLiteral(":/glyphs/cancel@2x.png")}}) {
            // A 16x16 icon asked for at ratio 2.0 must come back as 32x32 pixels. Both images are
            // brought to one format because QImage treats images of different formats as unequal.
            QImage sharp = button->icon().pixmap(QSize(16, 16), 2.0).toImage().convertToFormat(
                QImage::Format_ARGB32_Premultiplied);
            QImage picture = QImage(art).copy(0, 0, 32, 32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(sharp.size(), QSize(32, 32));
            // The ratio is stored beside the pixels and setting it does not rescale them, so with
            // both at 1 only the pixels can make a difference.
            sharp.setDevicePixelRatio(1);
            picture.setDevicePixelRatio(1);
            QCOMPARE(sharp, picture);
        }

        DesktopTools::key(QStringLiteral("Escape"));
    }}, 40000));
    QVERIFY(!ShowMessageBox(QStringLiteral("layout")));
    QCOMPARE(m_driver.shown(), 1);
    QVERIFY(!m_driver.timedOut());

    QCOMPARE(seen.client, QSize(342, 173));
    QCOMPARE(seen.title, AppTitle);
    QVERIFY(seen.flags & Qt::WindowStaysOnTopHint);
    QVERIFY(!(seen.flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(seen.flags & Qt::WindowSystemMenuHint));
    QVERIFY(!(seen.flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY2(qAbs(seen.centreOffset.x()) <= 2 && qAbs(seen.centreOffset.y()) <= 2,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(seen.centreOffset.x()).arg(seen.centreOffset.y())));
    // The window flag is only a request; the state read from the window manager shows that it was
    // honoured.
    QVERIFY2(seen.wmState.contains(QLatin1String("_NET_WM_STATE_ABOVE")), qPrintable(seen.wmState));
    QCOMPARE(seen.focus, QStringLiteral("RzBitBtn_Cancel"));
}

void TestPromptDialog::answers_data()
{
    // The column names and types must match the QFETCH lines in answers().
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("expected");

    // Real X key presses (xdotool names), or a click.
    QTest::newRow("Enter at once") << "Return" << false;
    QTest::newRow("keypad Enter at once") << "KP_Enter" << false;
    QTest::newRow("Escape") << "Escape" << false;
    // Focus is still on Cancel here, so a modifier held with Enter means yes whichever button has
    // the focus.
    QTest::newRow("Shift+Enter") << "shift+Return" << true;
    QTest::newRow("Ctrl+Enter") << "ctrl+Return" << true;
    QTest::newRow("Alt+Enter") << "alt+Return" << true;
    QTest::newRow("Tab to OK, Enter") << "Tab Return" << true;
    QTest::newRow("Right arrow to OK, Enter") << "Right Return" << true;
    // Focus goes round just two buttons: Cancel, OK, Cancel.
    QTest::newRow("Tab twice is back on Cancel") << "Tab Tab Return" << false;
    QTest::newRow("Escape with OK focused") << "Tab Escape" << false;
    QTest::newRow("Space on Cancel") << "space" << false;
    QTest::newRow("Tab to OK, Space") << "Tab space" << true;
    QTest::newRow("click OK") << "click:ok" << true;
    QTest::newRow("click Cancel") << "click:cancel" << false;
}

void TestPromptDialog::answers()
{
    QFETCH(QString, input);
    QFETCH(bool, expected);

    // Anything but the two click words is taken as key names separated by spaces and pressed in
    // order, as in "Tab Return".
    ExitQuestion::Action action = input == QLatin1String("click:ok")       ? ExitQuestion::clickOk()
                                  : input == QLatin1String("click:cancel") ? ExitQuestion::clickCancel()
                                                                           : ExitQuestion::keys(input);
    m_driver.answer(ExitQuestion::answers({action}));
    QCOMPARE(ShowMessageBox(ExitPrompt), expected);
    QVERIFY(!m_driver.timedOut());
    QCOMPARE(m_driver.shown(), 1);
    QVERIFY(Form_MessageBox.isNull());
    QCOMPARE(liveDialogs(), 0);
}

void TestPromptDialog::messageText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("minLines");

    // A minimum of 0 is checked as exactly no lines, not as "0 or more".
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("one line") << ExitPrompt << 1;
    // Twelve characters repeated 12 times make 144. At 15 pixels each, about 20 fit across the 300
    // pixel label, which makes 8 lines, while its 75 pixels of height hold five at most.
    QTest::newRow("wraps, then is cut at the label's height")
        << QString(QStringLiteral("这是一条很长的提示信息，")).repeated(12) << 4;
    // With no space to break at, wrapping at word ends alone would leave this on one line.
    QTest::newRow("one long word still wraps") << QString(200, u'W') << 4;
}

void TestPromptDialog::messageText()
{
    QFETCH(QString, message);
    QFETCH(int, minLines);

    QImage label;
    QImage heading;
    QSize dialogSize;
    m_driver.answer(ExitQuestion::answers({[&](TForm_MessageBox *d) {
        label = d->Label_Tip()->grab().toImage();
        heading = d->findChild<TRzLabel *>(QStringLiteral("RzLabel1"))->grab().toImage();
        dialogSize = d->size();
        QCOMPARE(d->Label_Tip()->text(), message);
        DesktopTools::key(QStringLiteral("Escape"));
    }}));
    ShowMessageBox(message);
    QVERIFY(!m_driver.timedOut());

    QCOMPARE(dialogSize, QSize(342, 173));
    QCOMPARE(label.size(), QSize(300, 75));

    // Count the bands of navy ink: each is a line of text.
    auto inkRows = [](const QImage &img) {
        QList<bool> rows;
        for (int y = 0; y < img.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < img.width() && !ink; ++x) {
                const QColor c = img.pixelColor(x, y);
                // The navy (0, 0, 128) leads red and green by 128 and passes; a grey, with its
                // channels equal, fails. Blended pixels at the edge of a stroke count as long as
                // blue leads by more than 40.
                ink = c.blue() > c.red() + 40 && c.blue() > c.green() + 40;
            }
            rows.append(ink);
        }
        return rows;
    };
    const QList<bool> rows = inkRows(label);
    int lines = 0;
    // A line starts at a row with ink whose upper neighbour has none: ink, ink, blank, ink gives
    // 2.
    for (int y = 0; y < rows.size(); ++y)
        if (rows.at(y) && (y == 0 || !rows.at(y - 1)))
            ++lines;
    if (minLines == 0)
        QCOMPARE(lines, 0);
    else
        QVERIFY2(lines >= minLines, qPrintable(QStringLiteral("%1 lines").arg(lines)));
    // The heading must be painted even when the message is empty.
    QVERIFY(inkRows(heading).contains(true));
}

void TestPromptDialog::eachCallBuildsItsOwnDialog()
{
    QList<QPair<TForm_MessageBox *, QString>> seen;
    auto record = [&seen](TForm_MessageBox *d) {
        seen.append({d, d->Label_Tip()->text()});
        // Shift+Enter says yes; a plain Enter would press Cancel.
        DesktopTools::key(QStringLiteral("shift+Return"));
    };
    m_driver.answer(ExitQuestion::answers({record}));
    QVERIFY(ShowMessageBox(QStringLiteral("第一个问题")));
    QVERIFY(Form_MessageBox.isNull());
    QCOMPARE(liveDialogs(), 0);

    m_driver.answer(ExitQuestion::answers({record}));
    QVERIFY(ShowMessageBox(QStringLiteral("第二个问题")));
    QVERIFY(Form_MessageBox.isNull());
    QCOMPARE(liveDialogs(), 0);

    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).second, QStringLiteral("第一个问题"));
    QCOMPARE(seen.at(1).second, QStringLiteral("第二个问题"));
}

void TestPromptDialog::repeatedQuestionJoinsTheOpenOne()
{
    // A second request while the question is open (say, the session's log-off query arriving during
    // the exit question) shares its answer; a different question meanwhile is refused, unseen.
    bool joined = false;
    // Both answers start as the opposite of what is expected, so the test also fails if the code
    // in the timer never runs.
    bool other = true;
    int dialogsDuringJoin = 0;
    m_driver.answer(ExitQuestion::answers({[&](TForm_MessageBox *) {
        // The zero timer lets the driver's action return first; the nested calls then run from the
        // event loop of the open question.
        QTimer::singleShot(0, this, [&] {
            other = ShowMessageBox(QStringLiteral("另一个问题"));
            dialogsDuringJoin = liveDialogs();
            // This has to be scheduled before the joining call, which blocks until the open box is
            // answered. The timer fires while that call is waiting.
            QTimer::singleShot(100, this, [] { DesktopTools::key(QStringLiteral("shift+Return")); });
            joined = ShowMessageBox(ExitPrompt);
        });
    }}));
    // The joining call runs inside this one's event loop, so it has returned and set joined before
    // this one can return.
    QVERIFY(ShowMessageBox(ExitPrompt));
    QVERIFY(joined);
    QVERIFY(!other);
    QCOMPARE(dialogsDuringJoin, 1);
    QCOMPARE(m_driver.shown(), 1);
    QCOMPARE(liveDialogs(), 0);
}

void TestPromptDialog::otherQuestionInTheExitQuestionsWordsIsNotIt()
{
    // The owner knows which box is the exit question: another question in the same words is not
    // it, so a close request meanwhile is refused rather than answered by that question's OK.
    QWidget window;
    // Declared after the window, so it is destroyed first, while its window still exists.
    TOpenDialogs dialogs(&window);
    bool knownAsOther = false;
    bool closeAnswer = true;
    m_driver.answer(ExitQuestion::answers({[&](TForm_MessageBox *box) {
        knownAsOther = dialogs.question() == box && !dialogs.exitQuestion();
        QTimer::singleShot(0, this, [&] {
            // The refusal comes back at once, which is why the key press can follow it. A call
            // that joined the box would wait here for an answer that only the next line gives.
            closeAnswer = ShowMessageBox(ExitPrompt, &dialogs, TOpenDialogs::Kind::ExitQuestion);
            DesktopTools::key(QStringLiteral("shift+Return"));
        });
    }}));
    // This overload is given captions but no Kind, so the owner records the box as a question and
    // not as the exit question.
    QVERIFY(ShowMessageBox(ExitPrompt, QStringLiteral("确定"), QStringLiteral("取消"), &dialogs));
    QVERIFY(knownAsOther);
    QVERIFY(!closeAnswer);
    QCOMPARE(m_driver.shown(), 1);
    QVERIFY(!dialogs.question());
    QCOMPARE(liveDialogs(), 0);
}

void TestPromptDialog::exitQuestionJoinedByItself()
{
    // A second request for the exit question while it is open waits for that same box's answer.
    QWidget window;
    TOpenDialogs dialogs(&window);
    bool known = false;
    bool joined = false;
    int dialogsDuringJoin = 0;
    // Held outside the action because this second driver must go on watching after the action has
    // returned.
    std::unique_ptr<WindowDriver> answerOnceJoined;
    m_driver.answer(ExitQuestion::answers({[&](TForm_MessageBox *box) {
        known = dialogs.exitQuestion() == box;
        answerOnceJoined = std::make_unique<WindowDriver>();
        // The key is pressed only once the owner reports a caller waiting on the question, so the
        // answer cannot come before the second request has joined.
        answerOnceJoined->follow({
            {[&] { return dialogs.isWaiting(TOpenDialogs::Wait::Question); },
             [&] {
                 dialogsDuringJoin = liveDialogs();
                 DesktopTools::key(QStringLiteral("shift+Return"));
             }},
        });
        QTimer::singleShot(0, this, [&] {
            joined = ShowMessageBox(ExitPrompt, &dialogs, TOpenDialogs::Kind::ExitQuestion);
        });
    }}));
    QVERIFY(ShowMessageBox(ExitPrompt, &dialogs, TOpenDialogs::Kind::ExitQuestion));
    // The call can return before the second driver has marked its step as done, so this retries
    // for a while. The null test covers an action that never ran.
    QTRY_VERIFY(answerOnceJoined && answerOnceJoined->done());
    QVERIFY(known);
    QVERIFY(joined);
    QCOMPARE(dialogsDuringJoin, 1);
    QCOMPARE(m_driver.shown(), 1);
    QVERIFY(!dialogs.exitQuestion());
    QVERIFY(!dialogs.isWaiting(TOpenDialogs::Wait::Question));
    QCOMPARE(liveDialogs(), 0);
}

void TestPromptDialog::dialogDestroyedWhileOpen()
{
    // The box goes away with no button pressed. The waiting call must still return, and must count
    // that as no.
    m_driver.answer(ExitQuestion::answers({[](TForm_MessageBox *d) { d->deleteLater(); }}));
    QVERIFY(!ShowMessageBox(ExitPrompt));
    QVERIFY(Form_MessageBox.isNull());
    QCOMPARE(liveDialogs(), 0);
}

// The moc include below is needed because a class with Q_OBJECT is defined in this source file;
// without it the class's meta-object code would be missing at link time.
QUORNEL_DESKTOP_TEST_MAIN(TestPromptDialog)
#include "tst_prompt_dialog.moc"
