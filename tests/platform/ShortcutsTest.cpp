/*
 * Checks the Linux shortcut helpers against a throwaway home. It covers how an Exec line quotes a
 * target and its arguments, how a .desktop file is written executable and then replaced, where the
 * app icon goes, how a deleted file moves into the per-user trash, and how NotifyItemRemoved trims
 * a path. The fixture clears the home before each case, so every file read or counted was made by
 * the test.
 */
#include "TestEnvironment.h"

#include "platform/Shortcuts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
class ShortcutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestEnvironment::ClearHome();
        // Each fixture test starts with an empty Desktop folder to write into.
        m_folder = TestEnvironment::Home() + "/Desktop";
        QDir().mkpath(m_folder);
    }
    QString m_folder;
};

struct ExecCase
{
    QString target;
    QStringList arguments;
    QString expected; // as it stands in the file
};
} // namespace

TEST(DesktopExecLineTest, QuotesAndEscapesAsLaunchersRead)
{
    const ExecCase cases[] = {
        {"/opt/velt/velquin", {"1"}, "/opt/velt/velquin 1"},
        {"/home/a b/VELT/velquin", {"1"}, R"("/home/a b/VELT/velquin" 1)"},
        {"/p", {R"(say "hi")"}, R"(/p "say \\"hi\\"")"},
        {"/p", {"$HOME"}, R"(/p "\\$HOME")"},
        {"/p", {R"(a\b)"}, R"(/p "a\\\\b")"},
        {"/p", {"`id`"}, R"(/p "\\`id\\`")"},
        {"/p", {"50%", "%u"}, "/p 50%% %%u"},
        {"/p", {"it's"}, R"(/p "it's")"},
        {"/p", {""}, R"(/p "")"},
        {"/p", {"a\nb"}, R"(/p "a\nb")"},
    };
    // The joined arguments go into the failure message, so a failing case names itself.
    for (const ExecCase& c : cases)
        EXPECT_EQ(DesktopExecLine(c.target, c.arguments), c.expected) << c.arguments.join('|').toStdString();
}

TEST_F(ShortcutsTest, WritesAnExecutableLauncherAndReplacesIt)
{
    const QString path = m_folder + "/VELT《Solvane》.desktop";
    // The target holds a space, so its Exec value is quoted; the Name line matches the file name
    // without .desktop.
    ASSERT_TRUE(CreateShortcut(m_folder, "VELT《Solvane》.desktop", "/home/u/my games/velquin", "1"));
    EXPECT_EQ(TestEnvironment::ReadFile(path), QStringLiteral("[Desktop Entry]\n"
                                                              "Type=Application\n"
                                                              "Name=VELT《Solvane》\n"
                                                              "Exec=\"/home/u/my games/velquin\" 1\n"
                                                              "Comment=\n"
                                                              "Terminal=false\n"
                                                              "Icon=velt-solvane\n"
                                                              "StartupWMClass=velquin\n")
                                                   .toUtf8());
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ExeOwner);

    // Writing the same name again overwrites the file: the new unquoted target shows up and the
    // owner-execute bit survives. The folder then holds one file, so no temporary or backup copy
    // is left behind.
    ASSERT_TRUE(CreateShortcut(m_folder, "VELT《Solvane》.desktop", "/other/velquin", "1 -x"));
    EXPECT_TRUE(TestEnvironment::ReadFile(path).contains("\nExec=/other/velquin 1 -x\n"));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ExeOwner);
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The icon lands in the per-user icon theme under its own size; anything
// that is not a PNG is refused.
TEST_F(ShortcutsTest, AppIconGoesIntoTheIconThemeBySize)
{
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x30\0\0\0\x30rest", 28);
    ASSERT_TRUE(InstallAppIcon(png));
    const QString path = TestEnvironment::Home() + "/.local/share/icons/hicolor/48x48/apps/velt-solvane.png";
    EXPECT_EQ(TestEnvironment::ReadFile(path), png);
    png.append("more");
    ASSERT_TRUE(InstallAppIcon(png));
    EXPECT_EQ(TestEnvironment::ReadFile(path), png) << "a changed icon replaces the old one";

    EXPECT_FALSE(InstallAppIcon("GIF89a not a png at all"));
    // A buffer that stops after eight bytes, before any IHDR chunk, is refused like the GIF.
    EXPECT_FALSE(InstallAppIcon(QByteArray("\x89PNG\r\n\x1a\n", 8)));
}

TEST_F(ShortcutsTest, MissingFolderFailsAndWritesNothing)
{
    // A missing target folder is an error, and CreateShortcut does not create it.
    EXPECT_FALSE(CreateShortcut(m_folder + "/absent", "a.desktop", "/p", "1"));
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/absent"));
}

TEST_F(ShortcutsTest, RecycleMovesIntoTheUsersTrash)
{
    const QString path = m_folder + "/Solvane.desktop";
    TestEnvironment::WriteFile(path, "x");
    EXPECT_TRUE(RecycleFile(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    const QString trash = TestEnvironment::Home() + "/.local/share/Trash";
    EXPECT_EQ(TestEnvironment::ReadFile(trash + "/files/Solvane.desktop"), "x");
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/Solvane.desktop.trashinfo"));

    // Once the file is gone, a second recycle reports failure.
    EXPECT_FALSE(RecycleFile(path));
}

TEST(NotifyItemRemovedTest, CutsTheTextBeforeItsLastSeparator)
{
    const std::pair<QString, QString> cases[] = {
        {"/home/u/.config/autostart/Solvane.desktop", "/home/u/.config/autostart"},
        {"/a/b/", "/a/b"},
        {"/top", ""},
        {"no-separator", "no-separator"},
    };
    // NotifyItemRemoved edits the string in place. "/a/b/" loses only its trailing slash, "/top"
    // becomes empty, and text without a slash stays as it was.
    for (const auto& [path, folder] : cases) {
        QString text = path;
        NotifyItemRemoved(text);
        EXPECT_EQ(text, folder);
    }
}
