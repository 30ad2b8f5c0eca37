#pragma once

#include <QString>

// Words the player meets in more than one place (tray, drop-down pictures,
// overlay, dialogs): one word for one thing, with full-width punctuation. The
// skin generator draws the drop-down's words from here too.
namespace Words {
inline constexpr char16_t kClearCache[] = u"清除缓存";
inline constexpr char16_t kHideShow[] = u"隐藏/显示";
inline constexpr char16_t kExit[] = u"退出";
inline constexpr char16_t kPleaseWait[] = u"请稍候……";
// The filter of the capture's save dialog: it saves pictures.
inline constexpr char16_t kBitmapFiles[] = u"位图文件";
inline constexpr char16_t kAllFiles[] = u"所有文件";

// "隐藏/显示（F10）": a key named after a command, in full-width brackets.
inline QString WithKey(const char16_t* text, const QString& key)
{
    return QString::fromUtf16(text) + u'（' + key + u'）';
}
} // namespace Words
