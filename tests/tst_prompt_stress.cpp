#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "ModalResult.h"
#include "TRzBitBtn.h"
#include "DesktopTestMain.h"
#include "Unit_MessageBox.h"

// A thousand questions in a row, each answered by a key press: every answer is the one given, and
// nothing of any dialog stays behind. (Run under AddressSanitizer too: see CMakePresets.json.)
class TestPromptStress final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thousandQuestionsLeaveNothingBehind();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_round = 0;
    int m_answered = 0;
};

namespace {

struct LiveObjects
{
    qsizetype widgets = 0;
    qsizetype topLevels = 0;
    qsizetype appChildren = 0;
};

LiveObjects liveObjects()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return {QApplication::allWidgets().size(), QApplication::topLevelWidgets().size(), qApp->children().size()};
}

} // namespace

bool TestPromptStress::eventFilter(QObject *watched, QEvent *event)
{
    // Answer each dialog once it is on screen: plain Enter (Cancel has the focus) or Shift+Enter (OK).
    if (event->type() == QEvent::Expose && Form_MessageBox && watched == Form_MessageBox->windowHandle()
        && m_answered == m_round - 1) {
        m_answered = m_round;
        const Qt::KeyboardModifiers modifiers = m_round % 2 ? Qt::ShiftModifier : Qt::NoModifier;
        QTimer::singleShot(0, Form_MessageBox, [modifiers] {
            QTest::keyClick(Form_MessageBox->RzBitBtn_Cancel(), Qt::Key_Return, modifiers);
        });
    }
    return QObject::eventFilter(watched, event);
}

void TestPromptStress::thousandQuestionsLeaveNothingBehind()
{
    // A first question builds what Qt keeps for the whole run (style, fonts, input context).
    m_round = 1;
    qApp->installEventFilter(this);
    QVERIFY(ShowMessageBox(QStringLiteral("第 1 个问题")));
    const LiveObjects before = liveObjects();

    for (m_round = 2; m_round <= 1001; ++m_round) {
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, this, [] {
            if (Form_MessageBox)
                Form_MessageBox->setModalResult(mrCancel);
        });
        giveUp.start(10000);
        const bool expected = m_round % 2 == 1;
        const bool answer = ShowMessageBox(QStringLiteral("第 %1 个问题").arg(m_round));
        QVERIFY2(giveUp.isActive(), qPrintable(QStringLiteral("question %1 was never shown").arg(m_round)));
        QCOMPARE(answer, expected);
        QVERIFY(Form_MessageBox.isNull());
    }
    qApp->removeEventFilter(this);

    const LiveObjects after = liveObjects();
    QCOMPARE(after.widgets, before.widgets);
    QCOMPARE(after.topLevels, before.topLevels);
    QCOMPARE(after.appChildren, before.appChildren);
    for (QWidget *w : QApplication::allWidgets())
        QVERIFY(!qobject_cast<TForm_MessageBox *>(w));
}

QUORNEL_DESKTOP_TEST_MAIN(TestPromptStress)
#include "tst_prompt_stress.moc"
