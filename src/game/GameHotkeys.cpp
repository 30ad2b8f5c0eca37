/*
 * Picks where the global hotkeys come from and grabs them with the settings file's text. The
 * constructor uses the desktop's portal when one is offered and an X grab otherwise; when the
 * portal reports Lost, a new X source replaces it, retries every hotkey it does not hold and emits
 * both change signals. TakeHotkeySnapshot must run before RegisterHotkeysFromSettings, since only
 * texts that differ from the snapshot are grabbed again.
 */
#include "game/GameHotkeys.h"

#include "app/SettingsFile.h"
#include "app/Texts.h"
#include "game/HotkeyRelay.h"
#include "platform/GlobalHotkeys.h"
#include "platform/PortalHotkeys.h"
#include "settings/CHotkeyCodec.h"

namespace {
const QString kSection = QStringLiteral("Setting");
// A missing setting reads as this text, which IsGrabbable refuses.
const QString kMissing = QStringLiteral("0");

QString ReadHotkey(const char* key)
{
    return ReadSetting(kSection, QString::fromLatin1(key), kMissing);
}

// The names stay as they are: the desktop keeps the player's keys under them.
QMap<int, PortalHotkeys::Shortcut> PortalShortcuts()
{
    return {
        {GameHotkeys::ToggleKey, {QStringLiteral("screentoggle"), QStringLiteral("隐藏/显示游戏窗口")}},
        {GameHotkeys::FullScreenKey, {QStringLiteral("fullscreen"), QStringLiteral("游戏窗口全屏/还原")}},
        {GameHotkeys::CaptureKey, {QStringLiteral("screenshots"), QStringLiteral("截图")}},
    };
}

// One client of a player binds through the portal at a time, as one holds the
// X grab. The lock sits beside the relay's socket, in a folder of the player's
// alone, so that no other user can hold it first.
QString PortalLockPath()
{
    const QString relay = HotkeyRelay::ServerName();
    // With no relay name there is no lock path, and the portal gets an empty string.
    return relay.isEmpty() ? QString() : relay + QStringLiteral(".portal.lock");
}
} // namespace

GameHotkeys::GameHotkeys(QObject* parent) : QObject(parent)
{
    if (PortalHotkeys::IsOffered()) {
        UseSource(
            new PortalHotkeys(PortalShortcuts(), QStringLiteral(VELQUIN_APP_ID), PortalLockPath(), this));
        // Only the portal is watched for loss; the X source that replaces it is not.
        connect(m_pKeys, &HotkeySource::Lost, this, &GameHotkeys::FallBackToX);
        return;
    }
    if (PortalHotkeys::IsWaylandSession())
        qCWarning(lcHotkeys).noquote()
            << "Wayland session without a global shortcuts portal: the hotkeys go through X, "
               "which hears them only while an X window has the focus";
    UseSource(new GlobalHotkeys(this));
}

GameHotkeys::~GameHotkeys() = default;

void GameHotkeys::UseSource(HotkeySource* source)
{
    m_pKeys = source;
    connect(m_pKeys, &HotkeySource::Activated, this, &GameHotkeys::HotkeyPressed);
    connect(m_pKeys, &HotkeySource::TriggersChanged, this, &GameHotkeys::TriggersChanged);
}

void GameHotkeys::FallBackToX()
{
    // The portal is still inside its own signal: it goes later.
    m_pKeys->disconnect(this);
    m_pKeys->deleteLater();
    // The new source holds nothing yet, so RetryGrabs grabs every key from the settings' current
    // text rather than from the snapshot.
    UseSource(new GlobalHotkeys(this));
    RetryGrabs();
    Q_EMIT TriggersChanged();
    Q_EMIT SourceChanged();
}

void GameHotkeys::TakeHotkeySnapshot()
{
    m_strHotkeyShot = ReadHotkey("screenshots");
    m_strHotkeyToggle = ReadHotkey("screentoggle");
    m_strHotkeyFull = ReadHotkey("fullscreen");
}

void GameHotkeys::RegisterHotkeysFromSettings()
{
    // Example: a snapshot of "0" for screentoggle and a key in the file now differ, so that key is
    // grabbed; an unchanged text is left alone even if it was never grabbed.
    RegisterPair(QStringLiteral("screentoggle"), ToggleKey, m_strHotkeyToggle);
    RegisterPair(QStringLiteral("fullscreen"), FullScreenKey, m_strHotkeyFull);
    // The capture key only where the deployment shows the capture.
    if (Texts::ExtrasEnabled())
        RegisterPair(QStringLiteral("screenshots"), CaptureKey, m_strHotkeyShot);
}

bool GameHotkeys::IsRegistered(int id) const
{
    return m_pKeys->IsRegistered(id);
}

QString GameHotkeys::TriggerDescription(int id) const
{
    return m_pKeys->TriggerDescription(id);
}

bool GameHotkeys::IsGrabbable(const QString& text)
{
    if (text.isEmpty() || text == kMissing)
        return false;
    quint32 modifiers = 0;
    quint32 keyCode = 0;
    CHotkeyCodec().ParseHotkey(text, modifiers, keyCode);
    // keyCode starts at 0 and counts only if parsing set it to something else.
    return keyCode != 0;
}

void GameHotkeys::RetryGrabs()
{
    if (!IsRegistered(ToggleKey))
        Grab(QStringLiteral("screentoggle"), ToggleKey);
    if (!IsRegistered(FullScreenKey))
        Grab(QStringLiteral("fullscreen"), FullScreenKey);
    // The capture key is retried only under the same condition that RegisterHotkeysFromSettings
    // uses to grab it.
    if (Texts::ExtrasEnabled() && !IsRegistered(CaptureKey))
        Grab(QStringLiteral("screenshots"), CaptureKey);
}

void GameHotkeys::RegisterPair(const QString& key, int id, const QString& previous)
{
    if (ReadSetting(kSection, key, kMissing) != previous)
        Grab(key, id);
}

void GameHotkeys::Grab(const QString& key, int id)
{
    const QString text = ReadSetting(kSection, key, kMissing);
    // Releasing before the check means a key that is cleared or unusable in the settings stops
    // being held, instead of keeping its old grab.
    m_pKeys->Unregister(id);
    if (!IsGrabbable(text)) {
        qCDebug(lcHotkeys) << "hotkey" << id << "not grabbed: no usable key in" << key << "=" << text;
        return;
    }
    quint32 modifiers = 0;
    quint32 keyCode = 0;
    CHotkeyCodec().ParseHotkey(text, modifiers, keyCode);
    m_pKeys->Register(id, modifiers, keyCode);
}
