#pragma once

#include "base/ProgramLife.h"

#include <QCoreApplication>
#include <QtTest>
#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#endif

// Qt Test's main, ended as the program ends (EndProcess) once the test's
// objects are gone: under Wine a test program has been seen to wait for good
// in the C++ runtime's DLL detach after its last line had been written.
#define MARROWTUNE_TEST_MAIN_WITH(Application, TestObject, ...)                                                        \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        int status = 0;                                                                                                \
        {                                                                                                              \
            Application app(argc, argv);                                                                               \
            __VA_ARGS__                                                                                                \
            TestObject test;                                                                                           \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            status = QTest::qExec(&test, argc, argv);                                                                  \
        }                                                                                                              \
        EndProcess(status);                                                                                            \
    }

// A test with the application its libraries allow (widgets, else Qt Gui,
// else none), at 96 dpi as QTEST_MAIN sets it.
#if defined(QT_WIDGETS_LIB)
#define MARROWTUNE_TEST_MAIN(TestObject)                                                                               \
    MARROWTUNE_TEST_MAIN_WITH(QApplication, TestObject, app.setAttribute(Qt::AA_Use96Dpi, true);)
#elif defined(QT_GUI_LIB)
#define MARROWTUNE_TEST_MAIN(TestObject)                                                                               \
    MARROWTUNE_TEST_MAIN_WITH(QGuiApplication, TestObject, app.setAttribute(Qt::AA_Use96Dpi, true);)
#else
#define MARROWTUNE_TEST_MAIN(TestObject) MARROWTUNE_TEST_MAIN_WITH(QCoreApplication, TestObject, )
#endif
// A test without a window.
#define MARROWTUNE_TEST_GUILESS_MAIN(TestObject) MARROWTUNE_TEST_MAIN_WITH(QCoreApplication, TestObject, )
