#include "TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

#ifdef VELQUIN_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {
void PointHomeAtTemporaryFolder()
{
    const QByteArray home = QFile::encodeName(TestEnvironment::Home());
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
    TestEnvironment::ClearHome();
}

// A login page that loads starts the update check; unless a test names its own
// interface server, the check meets a closed port on this machine.
void KeepTheUpdateCheckLocal()
{
    if (qEnvironmentVariableIsEmpty("VELQUIN_API_BASE"))
        qputenv("VELQUIN_API_BASE", "http://127.0.0.1:9/");
}
} // namespace

int main(int argc, char* argv[])
{
    PointHomeAtTemporaryFolder();
    KeepTheUpdateCheckLocal();
#ifdef VELQUIN_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
