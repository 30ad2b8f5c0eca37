#pragma once

#include <QLoggingCategory>
#include <QObject>

class QWebEnginePage;

// Brings a page back after its renderer process died: logs one line and
// reloads a moment later. A page that keeps killing its renderer is reloaded
// at most a few times before a load succeeds again, then left blank.
class RendererRecovery : public QObject
{
    Q_OBJECT
public:
    RendererRecovery(QWebEnginePage* page, const QLoggingCategory& category);

    static constexpr int kMaxReloads = 3;
    // Reloading at once races the engine's clean-up of the dead process and
    // gets the new renderer killed too; a moment later the reload is clean.
    static constexpr int kReloadDelayMs = 1000;

private:
    void OnRendererGone(int status, int exitCode);

    QWebEnginePage* m_pPage;
    const QLoggingCategory& m_category;
    int m_nReloads = 0;
};
