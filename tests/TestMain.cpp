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
} // namespace

int main(int argc, char* argv[])
{
    PointHomeAtTemporaryFolder();
#ifdef VELQUIN_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
