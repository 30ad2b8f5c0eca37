// One word for one thing: each command and state reads the same wherever a
// player meets it (tray, overlay, dialogs), in full-width punctuation. The
// program here is a player's second client, whose questions say which client
// they end.
#include "GameTestSupport.h"

#include "app/ClientSlot.h"
#include "app/DataFolder.h"
#include "app/Texts.h"
#include "controls/ExitQuestion.h"
#include "platform/FileLock.h"
#include "update/UpdateProgressDlg.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace GameTestSupport;

namespace {
// Half-width marks in a Chinese text, leaving out file patterns ("(*.bmp)")
// and a client's number ("(2)"), which reads as in the taskbar.
QString HalfWidthMarks(QString text)
{
    static const QRegularExpression patterns(QStringLiteral("\\(\\*\\.[a-z*]+\\)|\\s?\\(\\d+\\)\\s?"));
    text.remove(patterns);
    QString marks;
    for (const QChar c : std::as_const(text)) {
        if (QStringLiteral("()[]:;?!,").contains(c))
            marks += c;
    }
    return marks;
}

TEST(ShownWordsTest, EachCommandReadsAlikeEverywhere)
{
    // Another client holds slot 1: this program is the player's second client.
    QDir().mkpath(GetDataFolder() + QStringLiteral("QtWebEngine"));
    FileLock first(GetDataFolder() + QStringLiteral("QtWebEngine/web.lock"), FileLock::Wait::No);
    ASSERT_TRUE(first.IsHeld());
    ASSERT_EQ(ClientSlot::Number(), 2);

    GameTray tray(QIcon(), ClientSlot::WindowTitle());
    QStringList menu;
    for (const QAction* action : tray.Menu()->actions())
        menu << action->text();
    ASSERT_EQ(menu.size(), 3);

    QWidget owner;
    MessageBoxAnswer answer(QMessageBox::No);
    EXPECT_FALSE(AskExitQuestion(&owner));
    const MessageBoxSeen& question = answer.Seen();
    ASSERT_TRUE(question.seen);

    const struct
    {
        const char* where;
        QString shown;
        QString word;
    } cases[] = {
        {"tray: hide/show", menu[0], QStringLiteral("隐藏/显示（F10）")},
        {"tray: clear cache (the drop-down's row)", menu[1], QStringLiteral("清除缓存")},
        {"tray: exit", menu[2], QStringLiteral("退出")},
        {"cache overlay", Texts::Text(Texts::OverlayText), QStringLiteral("缓存清理中，请稍候……")},
        {"update dialog", UpdateProgressDlg::WaitText(), QStringLiteral("正在下载新版本，请稍候……")},
        {"exit question", question.text, QStringLiteral("是否退出Solvane极速登录器 (2)？")},
        {"exit question's title", question.title, QStringLiteral("(2) 关闭提示")},
        {"window title", ClientSlot::WindowTitle(), QStringLiteral("(2) Solvane极速登录器")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, c.word) << c.where;
        EXPECT_EQ(HalfWidthMarks(c.shown), QString()) << c.where << ": " << c.shown.toStdString();
    }
}
} // namespace
