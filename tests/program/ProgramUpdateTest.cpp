// The self-update as a player meets it: build/velquin against the demo
// platform's signed newer build of itself, on a bare X server, watched through
// its windows, its files and the platform's requests.
#include "PlayerSession.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>

namespace {
const QString kUpdateDir = QStringLiteral(VELQUIN_BINARY_DIR "/demo-update");
const QString kLoginPageRequest = QStringLiteral("GET /guest/c/sv/login.php");
const QString kDownloadRequest = QStringLiteral("GET /update/velquin ");
const QString kVersionRequest = QStringLiteral("clientversion2.php");

// The update log's messages (after date and time), oldest first.
QStringList UpdateLog(const QString& dataHome)
{
    const QByteArray bytes = TestEnvironment::ReadFile(dataHome + QStringLiteral("/VELT/res/update.log"));
    QStringList lines =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.section(u'\t', 2);
    return lines;
}

bool LogHas(const QString& dataHome, const QString& start)
{
    const QStringList lines = UpdateLog(dataHome);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& line) { return line.startsWith(start); });
}

QList<pid_t> ProcessesRunning(const QString& path)
{
    QList<pid_t> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (numeric &&
            QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget() == path)
            pids << pid;
    }
    return pids;
}

// A rate at which the demo update takes about eight seconds to arrive, in
// either build tree (the sanitized program is larger).
QString EightSecondRate()
{
    const qint64 kib = QFileInfo(kUpdateDir + QStringLiteral("/velquin")).size() / 1024;
    return QString::number(std::max<qint64>(1, kib / 8));
}
} // namespace

class ProgramUpdateTest : public PlayerSession
{
public:
    static void SetUpTestSuite() { StartDesktop(PrivateDesktop::Kind::ServerOnly); }
    static void TearDownTestSuite() { StopDesktop(); }

protected:
    void TearDown() override
    {
        // The new version that a hand-over started is no child of this test.
        if (!m_installed.isEmpty()) {
            for (const pid_t pid : ProcessesRunning(m_installed))
                ::kill(pid, SIGKILL);
            WaitFor([this] { return ProcessesRunning(m_installed).isEmpty(); }, 5000);
        }
        PlayerSession::TearDown();
    }

    ClientProcess::Options UpdatingClient() const
    {
        ClientProcess::Options options;
        options.apiBase = Platform().BaseUrl() + QStringLiteral("/");
        return options;
    }

    int GameRequests() { return Platform().CountRequests(kGamePageRequest); }

    // The download's progress shows as the small skinned windows do: fixed in
    // size (no maximising under a window manager), centred on the login window,
    // with the gold title band.
    void ExpectSkinnedProgressOverTheLoginWindow()
    {
        const xcb_window_t login = WaitForLoginWindow();
        ASSERT_NE(login, 0u) << Describe();
        std::optional<xcb_window_t> progress;
        ASSERT_TRUE(WaitFor(
            [&] {
                progress = FindVisibleWindow(
                    [](xcb_window_t w) { return View().Geometry(w).size() == kProgressSize; });
                return progress.has_value() || !Client().IsRunning();
            },
            kStartTimeoutMs))
            << Describe();
        ASSERT_TRUE(progress) << "no progress window of 430 x 183\n" << Describe();
        const QList<quint32> hints = View().Numbers(*progress, "WM_NORMAL_HINTS");
        ASSERT_GE(hints.size(), 9);
        EXPECT_EQ(QSize(int(hints[5]), int(hints[6])), kProgressSize) << "smallest size";
        EXPECT_EQ(QSize(int(hints[7]), int(hints[8])), kProgressSize) << "largest size";
        EXPECT_LE(OffCentre(*progress, View().Geometry(login)), 2) << Where(*progress);
        QRgb band = 0;
        EXPECT_TRUE(WaitFor(
            [&] {
                band = View().Pixel(View().Geometry(*progress).topLeft() + QPoint(215, 8));
                return qRed(band) > 0xb0 && qGreen(band) > 0x80 && qBlue(band) < 0x90;
            },
            3000))
            << "title band " << qRed(band) << "," << qGreen(band) << "," << qBlue(band);
    }

    static constexpr QSize kProgressSize{430, 183};

    QString m_installed;
};

// Automatic login leads the page to the game a second after it loaded, while
// the update takes eight seconds: the update goes on, the client hands over
// without asking for the game, and the new version logs in once.
TEST_F(ProgramUpdateTest, AutomaticLoginWaitsForTheUpdate)
{
    ASSERT_NO_FATAL_FAILURE(RestartPlatform(
        {"--update-dir", kUpdateDir, "--update-rate", EightSecondRate(), "--auto-login", "1"}));
    ASSERT_NO_FATAL_FAILURE(StartClient(UpdatingClient()));
    const QString data = Client().DataHome();
    m_installed = data + QStringLiteral("/VELT/velquin");
    ASSERT_NO_FATAL_FAILURE(ExpectSkinnedProgressOverTheLoginWindow());

    ASSERT_TRUE(Client().WaitForExit(kStartTimeoutMs + 60000)) << Describe();
    EXPECT_EQ(Client().ExitCode(), 0) << Describe();
    EXPECT_EQ(GameRequests(), 0) << "the client that handed over asked for the game page";
    EXPECT_TRUE(LogHas(data, "Update statement verified,version=1.0.1.0"))
        << UpdateLog(data).join('\n').toStdString();
    EXPECT_FALSE(LogHas(data, "Update abandoned")) << UpdateLog(data).join('\n').toStdString();

    ASSERT_TRUE(Platform().WaitForRequest(kVersionRequest + QStringLiteral("?g=sv&p=VELT&v=1.0.1.0"),
                                          kStartTimeoutMs))
        << "the new version did not start\n"
        << UpdateLog(data).join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(WaitForGameWindow(0, Of::AnyClient));
    QTest::qWait(2000);
    EXPECT_EQ(GameRequests(), 1);
}

// An update refused on its own terms (a bad signature) after the page moved on:
// the held game address then opens the game, asked for once.
TEST_F(ProgramUpdateTest, ARefusedUpdateLetsTheHeldAddressOpenTheGame)
{
    const QString folder = TestEnvironment::Home() + QStringLiteral("/badly-signed");
    QDir().mkpath(folder);
    QFile::remove(folder + QStringLiteral("/velquin"));
    ASSERT_TRUE(QFile::copy(kUpdateDir + QStringLiteral("/velquin"), folder + QStringLiteral("/velquin")));
    QByteArray statement = TestEnvironment::ReadFile(kUpdateDir + QStringLiteral("/velquin.sig"));
    const qsizetype at = statement.indexOf("signature=") + 12;
    statement[at] = statement[at] == 'A' ? 'B' : 'A';
    TestEnvironment::WriteFile(folder + QStringLiteral("/velquin.sig"), statement);

    ASSERT_NO_FATAL_FAILURE(
        RestartPlatform({"--update-dir", folder, "--update-rate", EightSecondRate(), "--auto-login", "1"}));
    ASSERT_NO_FATAL_FAILURE(StartClient(UpdatingClient()));
    const QString data = Client().DataHome();
    ASSERT_NO_FATAL_FAILURE(WaitForGameWindow(0));
    EXPECT_TRUE(LogHas(data, "Update refused: bad signature")) << UpdateLog(data).join('\n').toStdString();
    EXPECT_EQ(Platform().CountRequests(kDownloadRequest), 1);
    QTest::qWait(2000);
    EXPECT_EQ(GameRequests(), 1);
    EXPECT_TRUE(StaysRunning());
}

// The downloaded program could not replace the data folder's copy (a folder
// stands there) and so runs as the client from the update cache: it keeps
// its file, knows its version, and fetches nothing again.
TEST_F(ProgramUpdateTest, AProgramWhoseHandOverFailedKeepsItsFile)
{
    ASSERT_NO_FATAL_FAILURE(RestartPlatform({"--update-dir", kUpdateDir}));
    ClientProcess& client = PrepareClient();
    ASSERT_TRUE(client.MakeHome());
    const QString data = client.DataHome();
    const QString cached = data + QStringLiteral("/cache/VELTtmp");
    const QString target = data + QStringLiteral("/VELT/velquin");
    ASSERT_TRUE(QDir().mkpath(target));
    // The data folder as the client that downloaded the program left it.
    QDir().mkpath(data + QStringLiteral("/VELT/res"));
    QDir().mkpath(QFileInfo(cached).path());
    ASSERT_TRUE(QFile::copy(kUpdateDir + QStringLiteral("/velquin"), cached));
    QFile::setPermissions(cached, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ClientProcess::Options options = UpdatingClient();
    options.program = cached;
    options.arguments = {QStringLiteral("-d"), target};
    ASSERT_NO_FATAL_FAILURE(StartClient(options));
    ASSERT_NE(WaitForLoginWindow(), 0u) << Describe();
    ASSERT_TRUE(Platform().WaitForRequest(kLoginPageRequest, kStartTimeoutMs));
    ASSERT_TRUE(WaitFor([&] { return LogHas(data, "Update skipped:"); }, kStartTimeoutMs))
        << UpdateLog(data).join('\n').toStdString();

    const QStringList log = UpdateLog(data);
    EXPECT_TRUE(LogHas(data, "Update failure.Error Code:")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Update skipped: version 1.0.1.0 runs from the update cache"))
        << log.join('\n').toStdString();
    EXPECT_EQ(TestEnvironment::ReadFile(cached),
              TestEnvironment::ReadFile(kUpdateDir + QStringLiteral("/velquin")));
    EXPECT_EQ(Platform().CountRequests(kVersionRequest), 0);
    EXPECT_EQ(Platform().CountRequests(kDownloadRequest), 0);
    EXPECT_TRUE(StaysRunning());
}

// The build tree's program started twice in one home against a platform that
// offers a newer version: the first start downloads it and hands over; the
// second finds that version installed by the verified update and runs it at
// once. One download in all, and no second offer to the older version.
TEST_F(ProgramUpdateTest, ASecondStartRunsTheInstalledUpdateWithoutDownloadingAgain)
{
    ASSERT_NO_FATAL_FAILURE(RestartPlatform({"--update-dir", kUpdateDir}));
    ASSERT_NO_FATAL_FAILURE(StartClient(UpdatingClient()));
    ClientProcess& first = Client();
    const QString data = first.DataHome();
    m_installed = data + QStringLiteral("/VELT/velquin");
    ASSERT_TRUE(first.WaitForExit(kStartTimeoutMs + 60000)) << Describe();
    const QString newVersion = kVersionRequest + QStringLiteral("?g=sv&p=VELT&v=1.0.1.0");
    ASSERT_TRUE(Platform().WaitForRequest(newVersion, kStartTimeoutMs))
        << "the new version did not start\n"
        << UpdateLog(data).join('\n').toStdString();
    for (const pid_t pid : ProcessesRunning(m_installed))
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(WaitFor([this] { return ProcessesRunning(m_installed).isEmpty(); }));

    ClientProcess second;
    second.ShareHome(first);
    ASSERT_TRUE(second.Start(Desktop().Display(), Platform().BaseUrl(), UpdatingClient()));
    EXPECT_TRUE(WaitFor([&] { return Platform().CountRequests(newVersion) == 2; }, kStartTimeoutMs))
        << second.OutputTail().toStdString() << UpdateLog(data).join('\n').toStdString();
    EXPECT_TRUE(second.IsRunning());
    // The started process itself runs the data folder's program.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(second.Pid())).symLinkTarget(), m_installed);
    EXPECT_EQ(Platform().CountRequests(kVersionRequest + QStringLiteral("?g=sv&p=VELT&v=1.0.0.9")), 1);
    EXPECT_EQ(Platform().CountRequests(kDownloadRequest), 1);
    EXPECT_TRUE(LogHas(data, "Installed update runs,version=1.0.1.0"))
        << UpdateLog(data).join('\n').toStdString();
    second.Kill();
}

// An installed newer version whose kept statement no longer matches it (its
// file changed since the update) is left alone: the start runs its own
// version and asks for the update as before.
TEST_F(ProgramUpdateTest, AnInstalledVersionThatNoLongerMatchesItsStatementIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(RestartPlatform({"--update-dir", kUpdateDir}));
    ClientProcess& client = PrepareClient();
    ASSERT_TRUE(client.MakeHome());
    const QString data = client.DataHome();
    const QString installed = data + QStringLiteral("/VELT/velquin");
    // The update this start downloads may install and start its version there.
    m_installed = installed;
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/VELT/res")));
    QByteArray program = TestEnvironment::ReadFile(kUpdateDir + QStringLiteral("/velquin"));
    program.append('\0');
    TestEnvironment::WriteFile(installed, program);
    QFile::setPermissions(installed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TestEnvironment::WriteFile(installed + QStringLiteral(".sig"),
                               TestEnvironment::ReadFile(kUpdateDir + QStringLiteral("/velquin.sig")));

    ASSERT_NO_FATAL_FAILURE(StartClient(UpdatingClient()));
    ASSERT_TRUE(Platform().WaitForRequest(kVersionRequest + QStringLiteral("?g=sv&p=VELT&v=1.0.0.9"),
                                          kStartTimeoutMs))
        << Describe() << UpdateLog(data).join('\n').toStdString();
    EXPECT_TRUE(LogHas(data, "Installed update not run: size")) << UpdateLog(data).join('\n').toStdString();
    client.Kill();
}
