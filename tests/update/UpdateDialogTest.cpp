/*
 * Drives the update check against a scripted local HTTP server and checks what the login window
 * shows: nothing when the server offers no version, and a progress dialog for a slowly dripped
 * download otherwise. The fixture points the check at the server through VELQUIN_API_BASE, and the
 * version query answers with the URL of a program route that sends its body in small timed chunks.
 * Each test calls RunUpdateCheck on the shown window, then pumps the event loop with WaitFor until
 * the log's last line, the dialog or the cache file reach the expected state. The log is read back
 * from disk as UTF-16 text with CRLF line ends.
 */
#include "ScriptedHttpServer.h"
#include "TestEnvironment.h"
#include "TestKey.h"
#include "app/UpdateLog.h"
#include "platform/Paths.h"
#include "update/RunUpdateCheck.h"
#include "update/UpdateProgressDlg.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

// The used attribute keeps this otherwise unreferenced string in the binary, placed in the
// .fileversion section.
__attribute__((used, section(".fileversion"))) static const char kFileVersion[] = "1.0.0.9";

namespace {
using Route = ScriptedHttpServer::Route;

QString LastLogLine()
{
    const QByteArray bytes = TestEnvironment::ReadFile(UpdateLogPath());
    // Half the byte count gives the UTF-16 code units, so an odd trailing byte is dropped, and
    // empty pieces from the CRLF split are skipped.
    const QStringList lines =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
            .split("\r\n", Qt::SkipEmptyParts);
    // section('\t', 2) drops the first two tab-separated fields and keeps the rest of the line; an
    // empty or missing log gives an empty string.
    return lines.isEmpty() ? QString() : lines.last().section('\t', 2);
}

bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    const QDeadlineTimer deadline(ms);
    // Each round handles events for up to 50 ms, so done is polled about every 50 ms until the 20
    // s default runs out.
    while (!done() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        // Outside an event loop deleteLater() waits for this.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Checks once more after the loop so a condition that came true just as the deadline expired
    // still counts.
    return done();
}

QString CacheFile()
{
    return Paths::AppDataFolder() + QStringLiteral("/cache/VELTtmp");
}

class UpdateDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::ClearHome();
        TestEnvironment::MakeResFolder();
        qputenv("VELQUIN_API_BASE", m_server.Url("/").toUtf8());
        m_settings.publicKeyBase64 = TestKey::Generate().publicBase64;
        // Fails the test if the updater ever tries to end the process to hand over; the served
        // program is plain filler bytes and the key is freshly generated.
        m_settings.exitProcess = [] { ADD_FAILURE() << "an unsigned program was handed over"; };
        // A program that arrives steadily but slowly enough to be watched: 4 MiB at 160 KiB/s.
        Route program = ScriptedHttpServer::Text(QByteArray(4 << 20, 'p'));
        program.mode = Route::Body::Drip;
        // 8192 bytes every 50 ms is 160 KiB/s, so the 4 MiB body needs about 25.6 s, longer than
        // WaitFor's 20 s default; the download is still running while the tests look at it.
        program.dripBytes = 8192;
        program.dripMs = 50;
        m_server.Set("/prog", program);
        // The version query answers with the program route's URL; the first test overrides this
        // with "0".
        m_server.Set("/clientversion2.php", ScriptedHttpServer::Text(m_server.Url("/prog").toUtf8()));
        // A fixed size on a shown window gives the dialog a real geometry to be centred on.
        m_window.resize(640, 414);
        m_window.show();
    }

    // Waits for the progress dialog to show some bytes of the total.
    UpdateProgressDlg* ProgressShown()
    {
        UpdateProgressDlg* dialog = nullptr;
        WaitFor([&] {
            dialog = m_window.findChild<UpdateProgressDlg*>("updateProgress");
            return dialog && dialog->isVisible() && dialog->Percent() > 0;
        });
        // Returns nullptr when the dialog never appeared, or showed no progress, before the wait
        // ran out.
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    ScriptedHttpServer m_server;
    UpdateSettings m_settings;
    QDialog m_window;
};
} // namespace

TEST_F(UpdateDialogTest, QueryIsSilentWhenNothingIsOffered)
{
    m_server.Set("/clientversion2.php", ScriptedHttpServer::Text("0"));
    RunUpdateCheck(&m_window, m_settings);
    // The separator line is written when a check's log ends.
    ASSERT_TRUE(WaitFor([] { return LastLogLine() == "====================="; }));
    EXPECT_EQ(m_window.findChild<UpdateProgressDlg*>(), nullptr);
    EXPECT_TRUE(m_window.isVisible());
}

TEST_F(UpdateDialogTest, ProgressShowsBytesAndCancelLetsTheLoginGoOn)
{
    RunUpdateCheck(&m_window, m_settings);
    // QPointer clears itself when the dialog is deleted, which the wait after the cancel click
    // relies on.
    QPointer<UpdateProgressDlg> dialog = ProgressShown();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), &m_window);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Skinned, fixed in size (no maximising), and in megabytes of the 4 MiB total.
    EXPECT_EQ(dialog->minimumSize(), UpdateProgressDlg::kSize);
    EXPECT_EQ(dialog->maximumSize(), UpdateProgressDlg::kSize);
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog->SizeText().startsWith(QStringLiteral("已下载 ")) &&
                dialog->SizeText().endsWith(QStringLiteral(" MB / 4.0 MB")))
        << dialog->SizeText().toStdString();
    EXPECT_GT(dialog->Percent(), 0);
    EXPECT_LT(dialog->Percent(), 100);
    // Allows 2 pixels of rounding between the two centres.
    EXPECT_LE(std::abs((dialog->geometry().center() - m_window.geometry().center()).manhattanLength()), 2)
        << "not centred on the login window";

    auto* cancel = dialog->findChild<QAbstractButton*>(QStringLiteral("btnCancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_TRUE(WaitFor([&] { return dialog.isNull(); }));
    EXPECT_EQ(LastLogLine(), "Update cancelled by the player");
    // Cancelling also removes the partly written cache file.
    EXPECT_FALSE(QFileInfo::exists(CacheFile()));
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_TRUE(m_window.isEnabled());
}

TEST_F(UpdateDialogTest, ClosingTheLoginWindowAbandonsTheCheck)
{
    RunUpdateCheck(&m_window, m_settings);
    ASSERT_TRUE(ProgressShown());
    ASSERT_TRUE(QFileInfo::exists(CacheFile()));
    // accept() hides the login window while the download is still dripping in, so the check has to
    // notice and clean up its cache file and dialog.
    m_window.accept();
    EXPECT_TRUE(WaitFor([] { return LastLogLine() == "Update abandoned: the login window closed"; }));
    EXPECT_FALSE(QFileInfo::exists(CacheFile()));
    EXPECT_TRUE(WaitFor([&] { return m_window.findChild<UpdateProgressDlg*>() == nullptr; }));
}
