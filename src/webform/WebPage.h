#pragma once

#include <QLoggingCategory>
#include <QWebEnginePage>

class UnreachablePage;

// The page of every view the client shows: it runs in the client's one web
// profile, comes back after its renderer dies, shows the client's own page
// (and retries) when its server cannot be reached, and reports each navigation
// request (of the page and of its frames) before the engine follows it.
class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    // `category` is the log of the view the page belongs to.
    explicit WebPage(const QLoggingCategory& category, QObject* parent = nullptr);

    // Whether the page shows the client's own page for a server that cannot be reached.
    bool IsShowingUnreachablePage() const;

Q_SIGNALS:
    // Emitted before the engine follows a request; a receiver connected
    // directly refuses it by setting *cancel to true.
    void navigationRequested(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame,
                             bool* cancel);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    UnreachablePage* m_pUnreachable;
};
