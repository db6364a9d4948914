#pragma once

#include <QCoreApplication>

// QCoro's waitFor, QProcess and the network need an application object; tests share one.
inline QCoreApplication &testApplication()
{
    static int argc = 1;
    static char name[] = "zovrek-test";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *app
        = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}
