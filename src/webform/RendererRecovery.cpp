/*
 * Watches one page for the death of its renderer process and reloads the page after
 * kReloadDelayMs, counting the reloads; once kMaxReloads deaths have come with no successful load
 * between them, a further death is only logged and the page is left as it is.
 */
#include "webform/RendererRecovery.h"

#include <QTimer>
#include <QWebEnginePage>

RendererRecovery::RendererRecovery(QWebEnginePage* page, const QLoggingCategory& category)
    : QObject(page), m_pPage(page), m_category(category)
{
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                OnRendererGone(int(status), exitCode);
            });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // Only a successful load resets the count: three deaths in a row bring it to 3, and the
        // fourth finds 3 >= kMaxReloads and is not reloaded.
        if (ok)
            m_nReloads = 0;
    });
}

void RendererRecovery::OnRendererGone(int status, int exitCode)
{
    const QString url = m_pPage->url().toString();
    if (m_nReloads >= kMaxReloads) {
        qCWarning(m_category) << "renderer process ended, status" << status << "exit code" << exitCode
                              << "- not reloaded again" << url;
        return;
    }
    ++m_nReloads;
    qCWarning(m_category) << "renderer process ended, status" << status << "exit code" << exitCode
                          << "- reloading" << url;
    QTimer::singleShot(kReloadDelayMs, this, [this] { m_pPage->triggerAction(QWebEnginePage::Reload); });
}
