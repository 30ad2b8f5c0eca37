#pragma once

#include "webform/CWebBrowserBase.h"

#include <QMap>
#include <QPointer>
#include <QString>

#include <functional>

class QWebEnginePage;

// The settings page of the last completed load; page functions are called on
// it. It outlives the window but not its page.
extern QPointer<QWebEnginePage> g_pSettingScriptWindow;

// The settings page inside the settings window. Its elements' clicks change
// g_settingValues and g_activeHotkeyField; each completed load binds them and
// shows the current values.
class WebFormSetting : public CWebBrowserBase
{
    Q_OBJECT
public:
    // Reads the values from the settings file.
    explicit WebFormSetting(QWidget* host);

    void OnDocumentComplete(const QString& url) override;

    // A captured hotkey text for the active field: stored, and shown on the
    // page once the page has completed. Nothing without an active field.
    void SetHotkeyText(const QString& text);

    // The keys the desktop bound, by hotkey setting name ("screentoggle"):
    // shown beside the player's own texts, now or once the page is ready.
    // Empty where the keys are grabbed as the texts say.
    void ShowBoundTriggers(const QMap<QString, QString>& triggers);

    // Calls the page's global function `name` with two texts. The page answers
    // later: `done` gets false only when there is no such function or no page.
    static void CallPageFunction(const QString& name, const QString& first, const QString& second,
                                 std::function<void(bool)> done = {});

Q_SIGNALS:
    // "formsave": the values have been written and applied.
    void saved();
    // "formcancel".
    void cancelled();
    // Every binding and the values have gone to the completed page.
    void pageReady();

private:
    void BindAndShowValues();
    void SendBoundTriggers();

    QMap<QString, QString> m_boundTriggers;
};
