// The client on a Wayland desktop, as it runs there through XWayland: the
// boss key through the desktop's global shortcuts portal, the X grab where
// the portal fails, and the tray as a StatusNotifierItem. Each test has a
// private session bus with stand-ins of the desktop's services on it; the
// client runs on a bare X server with the Wayland session's variables.
#include "DesktopServices.h"
#include "PlayerSession.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
class ProgramWaylandTest : public PlayerSession
{
public:
    static void SetUpTestSuite() { StartDesktop(PrivateDesktop::Kind::ServerOnly); }
    static void TearDownTestSuite() { StopDesktop(); }

protected:
    // The services on a fresh bus, and the options of a client in the Wayland session on it.
    void StartServices(const QStringList& arguments, ClientProcess::Options* options)
    {
        m_services = std::make_unique<DesktopServices>();
        QString error;
        ASSERT_TRUE(m_services->Start(arguments, &error)) << error.toStdString();
        options->sessionBus = m_services->Address();
        options->wayland = true;
    }
    DesktopServices& Services() { return *m_services; }

    // The ids, descriptions and triggers of the shortcuts that were bound last.
    QJsonArray WaitForBinding()
    {
        const QString line = Services().WaitForLine(QStringLiteral("BindShortcuts "), kTimeoutMs);
        return QJsonDocument::fromJson(line.section(u' ', 1).toUtf8()).array();
    }

    // An xmessage that holds the X input focus.
    PrivateDesktop::Program FocusAnotherProgram()
    {
        PrivateDesktop::Program other = Desktop().StartProgram(
            QStringLiteral("xmessage"), {"-geometry", "+400+300", "another program has the keyboard"});
        xcb_window_t window = 0;
        WaitFor([&] {
            for (xcb_window_t w : View().TopLevels()) {
                if (View().ClassName(w) == QStringLiteral("Xmessage") && View().IsViewable(w))
                    window = w;
            }
            return window != 0;
        });
        EXPECT_NE(window, 0u);
        EXPECT_TRUE(Desktop().Xdo({"windowfocus", "--sync", QString::number(window)}));
        return other;
    }

    std::string Said() { return (Services().Lines() + u'\n' + Client().OutputTail()).toStdString(); }

private:
    std::unique_ptr<DesktopServices> m_services;
};

TEST_F(ProgramWaylandTest, TheBossKeyComesThroughThePortal)
{
    ClientProcess::Options options;
    ASSERT_NO_FATAL_FAILURE(StartServices({QStringLiteral("--portal"), QStringLiteral("ok")}, &options));
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(options));
    // The client names itself first, then binds its keys as the settings say.
    const QJsonArray bound = WaitForBinding();
    const QStringList lines = Services().Lines().split(u'\n');
    EXPECT_LT(lines.indexOf(QStringLiteral("Register example.velt.velquin")),
              lines.indexOf(QStringLiteral("CreateSession")))
        << Said();
    EXPECT_EQ(bound, QJsonDocument::fromJson(R"([["screentoggle", "隐藏/显示游戏窗口", "F10"],
                                                  ["fullscreen", "游戏窗口全屏/还原", "F11"]])")
                         .array())
        << Said();

    const PrivateDesktop::Program other = FocusAnotherProgram();
    ASSERT_TRUE(Services().Do(QStringLiteral("activate screentoggle"), kTimeoutMs)) << Said();
    EXPECT_TRUE(WaitFor([&] { return !GameViewable(); })) << Said();
    // An id it never bound does nothing, and is said once.
    ASSERT_TRUE(Services().Do(QStringLiteral("activate not-ours"), kTimeoutMs)) << Said();
    EXPECT_TRUE(WaitFor([&] { return Client().Output().contains(QStringLiteral("not-ours")); })) << Said();
    EXPECT_FALSE(GameViewable());
    ASSERT_TRUE(Services().Do(QStringLiteral("activate screentoggle"), kTimeoutMs)) << Said();
    EXPECT_TRUE(WaitFor([&] { return GameViewable() && StripShown(); })) << Said();
}

// The tray of such a desktop as well: the second client's item says which client it is.
TEST_F(ProgramWaylandTest, OnePortalKeyHidesAndShowsEveryClient)
{
    ClientProcess::Options options;
    ASSERT_NO_FATAL_FAILURE(StartServices(
        {QStringLiteral("--portal"), QStringLiteral("ok"), QStringLiteral("--watcher")}, &options));
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(options));
    const xcb_window_t first = GameWindow();
    ASSERT_FALSE(WaitForBinding().isEmpty()) << Said();
    ClientProcess other;
    other.ShareHome(Client());
    ASSERT_TRUE(other.Start(Desktop().Display(), Platform().BaseUrl(), options));
    xcb_window_t second = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (xcb_window_t w : VisibleClientWindows()) {
                if (w != first && View().Geometry(w) == View().WorkArea())
                    second = w;
                else if (w != first && View().Geometry(w).size() == kLoginSize)
                    Desktop().Click(View().Geometry(w).topLeft() + QPoint(16 + 462, 18 + 242));
            }
            return second != 0;
        },
        kStartTimeoutMs))
        << other.OutputTail().toStdString();
    ASSERT_FALSE(Services().WaitForLine(QStringLiteral("Item "), kTimeoutMs).isEmpty()) << Said();
    ASSERT_FALSE(Services().WaitForLine(QStringLiteral("Item "), kTimeoutMs).isEmpty()) << Said();
    ASSERT_TRUE(Services().Do(QStringLiteral("tooltip"), kTimeoutMs)) << Said();
    EXPECT_TRUE(Services().Lines().contains(QStringLiteral("ToolTip ") + kSecondTitle)) << Said();

    ASSERT_TRUE(Services().Do(QStringLiteral("activate screentoggle"), kTimeoutMs));
    EXPECT_TRUE(WaitFor([&] { return !View().IsViewable(first) && !View().IsViewable(second); })) << Said();
    ASSERT_TRUE(Services().Do(QStringLiteral("activate screentoggle"), kTimeoutMs));
    EXPECT_TRUE(WaitFor([&] { return View().IsViewable(first) && View().IsViewable(second); })) << Said();
    EXPECT_TRUE(Services().WaitForLine(QStringLiteral("BindShortcuts"), 0).isEmpty()) << "both clients bound";

    // The binding client ends; the other binds in its turn.
    Client().Kill();
    ASSERT_FALSE(WaitForBinding().isEmpty()) << Said() << other.OutputTail().toStdString();
    ASSERT_TRUE(Services().Do(QStringLiteral("activate screentoggle"), kTimeoutMs));
    EXPECT_TRUE(WaitFor([&] { return !View().IsViewable(second); })) << other.OutputTail().toStdString();
    EXPECT_TRUE(other.IsRunning());
}

// Wherever the portal fails the player, F10 still hides the game through X,
// and one line of the client's output says why.
TEST_F(ProgramWaylandTest, ABadPortalLeavesTheXGrab)
{
    const struct
    {
        const char* name;
        QStringList services;
        const char* word; // said once the keys are bound
        const char* line;
    } cases[] = {
        {"no portal", {QStringLiteral("--watcher")}, nullptr, "without a global shortcuts portal"},
        {"silent", {QStringLiteral("--portal"), QStringLiteral("silent")}, nullptr, "did not answer"},
        {"error",
         {QStringLiteral("--portal"), QStringLiteral("error")},
         nullptr,
         "org.freedesktop.portal.Error.Failed"},
        {"refusal",
         {QStringLiteral("--portal"), QStringLiteral("refuse")},
         nullptr,
         "refused the keys (response 2)"},
        {"leaving", {QStringLiteral("--portal"), QStringLiteral("ok")}, "leave", "left the session bus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientProcess::Options options;
        ASSERT_NO_FATAL_FAILURE(StartServices(c.services, &options));
        ASSERT_NO_FATAL_FAILURE(StartAndLogIn(options));
        if (c.word) {
            ASSERT_FALSE(WaitForBinding().isEmpty()) << Said();
            ASSERT_TRUE(Services().Do(QString::fromLatin1(c.word), kTimeoutMs)) << Said();
        }
        EXPECT_TRUE(WaitFor([&] { return Client().Output().contains(QLatin1String(c.line)); })) << Said();
        // The X grab comes once the portal is given up.
        EXPECT_TRUE(WaitFor([&] {
            Desktop().Key(QStringLiteral("F10"));
            return WaitFor([&] { return !GameViewable(); }, 1000);
        })) << Said();
        EXPECT_EQ(Client().Output().count(QLatin1String(c.line)), 1) << Said();
    }
}
// With a StatusNotifierWatcher on the bus the tray icon is an item there:
// activating it shows the hidden game, and its exported menu does what the
// tray menu does.
TEST_F(ProgramWaylandTest, TheTrayIsAStatusNotifierItem)
{
    ClientProcess::Options options;
    ASSERT_NO_FATAL_FAILURE(StartServices({QStringLiteral("--watcher")}, &options));
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(options));
    ASSERT_FALSE(Services().WaitForLine(QStringLiteral("Item "), kTimeoutMs).isEmpty()) << Said();
    ASSERT_TRUE(Services().Do(QStringLiteral("tooltip"), kTimeoutMs)) << Said();
    EXPECT_TRUE(Services().Lines().contains(QStringLiteral("ToolTip ") + kTitle + u'\n')) << Said();

    ASSERT_TRUE(Desktop().Click(TitleButtonCentre(TitleButton::Hide)));
    ASSERT_TRUE(WaitFor([&] { return !GameViewable(); })) << Describe();
    ASSERT_TRUE(Services().Do(QStringLiteral("click"), kTimeoutMs)) << Said();
    EXPECT_TRUE(WaitFor([&] { return GameViewable() && StripShown(); })) << "Activate: " << Said();

    const QString toggle = QStringLiteral("menu 隐藏/显示（F10）");
    ASSERT_TRUE(Services().Do(toggle, kTimeoutMs)) << Said();
    EXPECT_TRUE(WaitFor([&] { return !GameViewable(); })) << Said();
    ASSERT_TRUE(Services().Do(toggle, kTimeoutMs)) << Said();
    EXPECT_TRUE(WaitFor([&] { return GameViewable() && StripShown(); })) << Said();

    ASSERT_NO_FATAL_FAILURE(FillCache(200));
    ASSERT_TRUE(Services().Do(QStringLiteral("menu 清除缓存"), kTimeoutMs)) << Said();
    EXPECT_TRUE(WaitFor([&] { return !QDir(Client().CacheFolder() + QStringLiteral("/filler")).exists(); }))
        << "the cache was not emptied: " << Said();

    ASSERT_TRUE(Services().Do(QStringLiteral("menu 退出"), kTimeoutMs)) << Said();
    const xcb_window_t box = WaitForExitQuestion();
    ASSERT_NE(box, 0u) << "no exit question\n" << Describe();
    ASSERT_NO_FATAL_FAILURE(AnswerQuestion(box, Answer::Yes));
    ASSERT_TRUE(Client().WaitForExit(kTimeoutMs)) << Describe();
    EXPECT_EQ(Client().ExitCode(), 0);
    EXPECT_FALSE(Services().Lines().contains(QStringLiteral("NoEntry"))) << Said();
}
} // namespace
