// Global hotkeys through the portal stand-in on a private session bus: what
// is bound, how the desktop's answers and changes arrive, and which client binds.
#include "DesktopServices.h"
#include "TestEnvironment.h"

#include "platform/PortalHotkeys.h"
#include "platform/VirtualKey.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {
constexpr int kWaitMs = 10000;
enum
{
    Toggle = 2,
    FullScreen = 3,
};

class PortalHotkeysTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_services = std::make_unique<DesktopServices>();
        QString error;
        ASSERT_TRUE(s_services->Start({QStringLiteral("--portal"), QStringLiteral("ok")}, &error))
            << error.toStdString();
        // Before the first use of the session bus, which keeps its address.
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_services->Address().toUtf8());
        qputenv("WAYLAND_DISPLAY", "wayland-velquin-test");
    }
    static void TearDownTestSuite() { s_services.reset(); }

    static std::unique_ptr<PortalHotkeys> MakeSource()
    {
        return std::make_unique<PortalHotkeys>(
            QMap<int, PortalHotkeys::Shortcut>{
                {Toggle, {QStringLiteral("screentoggle"), QStringLiteral("隐藏")}},
                {FullScreen, {QStringLiteral("fullscreen"), QStringLiteral("全屏")}}},
            QStringLiteral("example.test.app"), TestEnvironment::Home() + QStringLiteral("/portal.lock"));
    }
    // The shortcuts of the next binding: [id, description, preferred trigger] each.
    static QJsonArray NextBinding()
    {
        const QString line = s_services->WaitForLine(QStringLiteral("BindShortcuts "), kWaitMs);
        return QJsonDocument::fromJson(line.section(u' ', 1).toUtf8()).array();
    }
    static QJsonArray Shortcut(const char* id, const char* description, const char* trigger)
    {
        return {QString::fromUtf8(id), QString::fromUtf8(description), QString::fromUtf8(trigger)};
    }

    inline static std::unique_ptr<DesktopServices> s_services;
};

TEST_F(PortalHotkeysTest, KeysAreBoundInOneSessionAndFollowTheDesktop)
{
    ASSERT_TRUE(PortalHotkeys::IsOffered());
    auto source = MakeSource();
    QSignalSpy triggers(source.get(), &HotkeySource::TriggersChanged);
    QSignalSpy activated(source.get(), &HotkeySource::Activated);
    ASSERT_TRUE(source->Register(Toggle, 0, VirtualKey::F10));
    ASSERT_TRUE(
        source->Register(FullScreen, HotkeyModifier::Control | HotkeyModifier::Alt, VirtualKey::F1 + 10));
    EXPECT_FALSE(source->Register(7, 0, VirtualKey::F12)) << "an id without a name";

    EXPECT_EQ(NextBinding(), (QJsonArray{Shortcut("screentoggle", "隐藏", "F10"),
                                         Shortcut("fullscreen", "全屏", "CTRL+ALT+F11")}));
    const QStringList lines = s_services->Lines().split(u'\n');
    EXPECT_LT(lines.indexOf(QStringLiteral("Register example.test.app")),
              lines.indexOf(QStringLiteral("CreateSession")));
    ASSERT_TRUE(triggers.wait(kWaitMs));
    EXPECT_EQ(source->TriggerDescription(Toggle), QStringLiteral("F10"));

    // The player binds another key in the desktop's settings.
    ASSERT_TRUE(s_services->Do(QStringLiteral("change screentoggle Ctrl+Alt+F10"), kWaitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return source->TriggerDescription(Toggle) == u"Ctrl+Alt+F10"; }, kWaitMs));

    // An id never bound is not acted on; the next one is, once.
    ASSERT_TRUE(s_services->Do(QStringLiteral("activate nobody"), kWaitMs));
    ASSERT_TRUE(s_services->Do(QStringLiteral("activate fullscreen"), kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !activated.isEmpty(); }, kWaitMs));
    QTest::qWait(100);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.front().front().toInt(), int(FullScreen));

    // A changed key binds all of them again; one released is left out.
    source->Unregister(FullScreen);
    EXPECT_FALSE(source->IsRegistered(FullScreen));
    ASSERT_TRUE(source->Register(Toggle, HotkeyModifier::Shift, 'Q'));
    EXPECT_EQ(NextBinding(), QJsonArray{Shortcut("screentoggle", "隐藏", "SHIFT+q")});
    EXPECT_TRUE(s_services->WaitForLine(QStringLiteral("BindShortcuts "), 300).isEmpty())
        << "bound more than once";
}

// As only one client holds an X grab, only one binds through the portal: the
// next binds once it has gone.
TEST_F(PortalHotkeysTest, OneClientBindsAtATime)
{
    auto first = MakeSource();
    auto second = MakeSource();
    ASSERT_TRUE(first->Register(Toggle, 0, VirtualKey::F10));
    EXPECT_FALSE(second->Register(Toggle, 0, VirtualKey::F10));
    EXPECT_FALSE(second->IsRegistered(Toggle));
    EXPECT_FALSE(first->Register(FullScreen, 0, 0)) << "no key";
    first.reset();
    EXPECT_TRUE(second->Register(Toggle, 0, VirtualKey::F10));
}
} // namespace
