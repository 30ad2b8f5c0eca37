#include "game/GameHotkeys.h"

#include "app/SettingsFile.h"
#include "app/Texts.h"
#include "platform/GlobalHotkeys.h"
#include "settings/CHotkeyCodec.h"

namespace {
const QString kSection = QStringLiteral("Setting");
const QString kMissing = QStringLiteral("0");

QString ReadHotkey(const char* key)
{
    return ReadSetting(kSection, QString::fromLatin1(key), kMissing);
}
} // namespace

GameHotkeys::GameHotkeys(QObject* parent) : QObject(parent), m_pKeys(new GlobalHotkeys(this))
{
    connect(m_pKeys, &GlobalHotkeys::Activated, this, &GameHotkeys::HotkeyPressed);
}

GameHotkeys::~GameHotkeys() = default;

void GameHotkeys::TakeHotkeySnapshot()
{
    m_strHotkeyShot = ReadHotkey("screenshots");
    m_strHotkeyToggle = ReadHotkey("screentoggle");
    m_strHotkeyFull = ReadHotkey("fullscreen");
}

void GameHotkeys::RegisterHotkeysFromSettings()
{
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

bool GameHotkeys::IsGrabbable(const QString& text)
{
    if (text.isEmpty() || text == kMissing)
        return false;
    quint32 modifiers = 0;
    quint32 keyCode = 0;
    CHotkeyCodec().ParseHotkey(text, modifiers, keyCode);
    return keyCode != 0;
}

void GameHotkeys::RetryGrabs()
{
    if (!IsRegistered(ToggleKey))
        Grab(QStringLiteral("screentoggle"), ToggleKey);
    if (!IsRegistered(FullScreenKey))
        Grab(QStringLiteral("fullscreen"), FullScreenKey);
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
