#pragma once

#include <QApplication>
#include <QTest>

#include "AppInfo.h"
#include "EngineSetup.h"
#include "TestPlaces.h"

// Like QTest's own main, but with the test's own places and the program's own application set-up.
template <typename TestObject>
int RunQuornelTest(int argc, char *argv[])
{
    TestPlaces places;
    PrepareBrowserEngine();
    QApplication app(argc, argv);
    InitialiseApplication();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestObject tc;
    return QTest::qExec(&tc, argc, argv);
}

#define QUORNEL_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char *argv[])                                                           \
    {                                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                             \
        return RunQuornelTest<TestObject>(argc, argv);                                         \
    }
