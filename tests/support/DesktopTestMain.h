#pragma once

#include <QApplication>
#include <QTest>

#include "AppInfo.h"
#include "DialogWatch.h"
#include "StartEnvironment.h"
#include "TestPlaces.h"

// Like TestMain.h's main, for a test of the program's windows that never starts the engine (the
// exit question, the skin): the test's own places, the program's application set-up and the watch
// on dialogs left open, without the engine's set-up, its profile or printing. Such a test links
// quornel_testdesktop, not the whole program.
template <typename TestObject>
int RunDesktopTest(int argc, char *argv[])
{
    TestPlaces places;
    RecordStartEnvironment();
    QApplication app(argc, argv);
    InitialiseApplication();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    DialogWatch watch;
    TestObject tc;
    return QTest::qExec(&tc, argc, argv);
}

#define QUORNEL_DESKTOP_TEST_MAIN(TestObject)                                                  \
    int main(int argc, char *argv[])                                                           \
    {                                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                             \
        return RunDesktopTest<TestObject>(argc, argv);                                         \
    }
