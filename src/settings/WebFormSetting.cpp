/*
 * Hosts the settings page in a web view and wires its clickable elements to native handlers that
 * edit g_settingValues and g_activeHotkeyField. Each completed load of the current URL records the
 * page and binds the eight click handlers. Once binding is done, it sends the bound triggers and
 * then each of the six values, emitting pageReady when the last one answers. Captured hotkeys and
 * bound triggers reach the page only when the recorded page is this window's own; otherwise they
 * wait in g_settingValues and m_boundTriggers for the next bind. All page calls go through the
 * static CallPageFunction on the recorded page.
 */
#include "settings/WebFormSetting.h"

#include "settings/SettingValues.h"
#include "webform/ScriptBridge.h"

#include <QWebEnginePage>
#include <QWebEngineView>

QPointer<QWebEnginePage> g_pSettingScriptWindow;

namespace {
// The context is the WebFormSetting that BindAndShowValues passed into each JsFunction, so the
// cast holds for every handler bound there.
WebFormSetting* Form(void* context)
{
    return static_cast<WebFormSetting*>(context);
}

void OnSaveClick(void* context)
{
    // Saving comes first, so a listener of saved() finds the file and the saved copy already
    // updated.
    SaveSettings();
    Q_EMIT Form(context)->saved();
}

void OnCancelClick(void* context)
{
    Q_EMIT Form(context)->cancelled();
}

void OnToggleAutostart(void*)
{
    ToggleSettingValue(SettingKey::Autostart);
}

void OnToggleAutologin(void*)
{
    ToggleSettingValue(SettingKey::Autologin);
}

void OnToggleSoundoff(void*)
{
    ToggleSettingValue(SettingKey::Soundoff);
}

// Choosing a hotkey field only redirects later captures; no value changes until SetHotkeyText
// stores one.
void OnSelectScreenshots(void*)
{
    g_activeHotkeyField = HotkeyField::Screenshots;
}

void OnSelectScreentoggle(void*)
{
    g_activeHotkeyField = HotkeyField::Screentoggle;
}

void OnSelectFullscreen(void*)
{
    g_activeHotkeyField = HotkeyField::Fullscreen;
}

const QString kSetControlValue = QStringLiteral("set_control_value");
} // namespace

WebFormSetting::WebFormSetting(QWidget* host) : CWebBrowserBase(host)
{
    ScriptBridge::Attach(GetWebBrowser()->page());
    // Each new window reads the file afresh, so unsaved edits from an earlier window are dropped.
    ReadSettingValues();
}

void WebFormSetting::OnDocumentComplete(const QString& url)
{
    SetBrowserRect(m_rcPage);
    // Recorded for every completion, so page calls target the latest page; the QPointer becomes
    // null when that page is destroyed.
    g_pSettingScriptWindow = GetScriptWindow();
    // Completions of other documents bind nothing.
    if (url != GetCurrentUrl())
        return;
    BindAndShowValues();
}

void WebFormSetting::BindAndShowValues()
{
    const auto bind = [this](const char* id, JsCallback callback) {
        // Each handler is stored with this window as its context, which is what Form() casts back.
        return ClickBinding{QString::fromLatin1(id), std::make_shared<JsFunction>(callback, this)};
    };
    // The values go to the page only after the bindings, as the page expects.
    BindClickHandlers(GetScriptWindow(),
                      {
                          bind("formsave", OnSaveClick),
                          bind("formcancel", OnCancelClick),
                          bind("autostart", OnToggleAutostart),
                          bind("autologin", OnToggleAutologin),
                          bind("soundoff", OnToggleSoundoff),
                          bind("screenshots", OnSelectScreenshots),
                          bind("screentoggle", OnSelectScreentoggle),
                          bind("fullscreen", OnSelectFullscreen),
                      },
                      [this] {
                          SendBoundTriggers();
                          for (const SettingKey key : kSettingKeys) {
                              // Only the Fullscreen call, the last in kSettingKeys, carries
                              // pageReady, and it fires whatever the outcome of that call.
                              const bool last = key == kSettingKeys.back();
                              CallPageFunction(kSetControlValue, SettingKeyName(key), g_settingValues[key],
                                               [this, last](bool) {
                                                   if (last)
                                                       Q_EMIT pageReady();
                                               });
                          }
                      });
}

void WebFormSetting::ShowBoundTriggers(const QMap<QString, QString>& triggers)
{
    // Stored in any case, so a later bind sends the newest triggers.
    m_boundTriggers = triggers;
    // Until this window's page has completed, the page gets them with its values.
    if (g_pSettingScriptWindow && g_pSettingScriptWindow == GetScriptWindow())
        SendBoundTriggers();
}

void WebFormSetting::SendBoundTriggers()
{
    for (const QString& key :
         {QStringLiteral("screenshots"), QStringLiteral("screentoggle"), QStringLiteral("fullscreen")})
        CallPageFunction(QStringLiteral("set_bound_trigger"), key, m_boundTriggers.value(key));
}

void WebFormSetting::SetHotkeyText(const QString& text)
{
    const std::optional<SettingKey> key = StoreHotkeyText(text);
    if (!key)
        return;
    // Until this window's page has completed, the stored value is all that changes.
    if (!g_pSettingScriptWindow || g_pSettingScriptWindow != GetScriptWindow())
        return;
    CallPageFunction(kSetControlValue, SettingKeyName(*key), g_settingValues[*key]);
}

void WebFormSetting::CallPageFunction(const QString& name, const QString& first, const QString& second,
                                      std::function<void(bool)> done)
{
    CallScriptMethod(ScriptObject::Window(g_pSettingScriptWindow, QWebEngineScript::MainWorld), name,
                     {first, second}, [done](const ScriptResult& result) {
                         // An empty done is allowed; otherwise it learns whether the call failed.
                         if (done)
                             done(result.status != ScriptStatus::Failed);
                     });
}
