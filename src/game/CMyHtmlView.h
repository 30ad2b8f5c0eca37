#pragma once

#include <QLoggingCategory>
#include <QSizeF>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebChannel;
class QWebEngineNewWindowRequest;
class SDocEvtHandler;

Q_DECLARE_LOGGING_CATEGORY(lcGameView)

// The view that shows the game page inside the game window. The right mouse
// button never reaches the page and there is no context menu; a left press
// into the page is announced; link clicks are traced to
// the "velquin.gameview" debug log; a new window the player asks for opens in
// the system's default browser instead. What the zoom needs of the page (its
// stage, a Ctrl+wheel it let pass) is announced.
class CMyHtmlView : public QWebEngineView
{
    Q_OBJECT
public:
    explicit CMyHtmlView(QWidget* parent = nullptr);
    ~CMyHtmlView() override;

    // While the window is hidden by the player the page makes no sound; shown
    // again, it sounds as before (a page muted before stays muted).
    void SilenceWhileHidden(bool hidden);

Q_SIGNALS:
    // A left press into the page; the press still reaches the page.
    void leftPressInPage();
    // A Ctrl+wheel that the page let pass: `steps` > 0 away from the player (larger).
    void ctrlWheelInPage(int steps);
    // The page's largest canvas, embed, object, video or frame (empty: none)
    // and its viewport, in CSS pixels, once loaded and whenever either changes.
    void pageSizeReported(const QSizeF& stage, const QSizeF& viewport);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InstallPageWatch();
    void WatchInputWidget(QObject* child);
    void OnNewWindowRequested(QWebEngineNewWindowRequest& request);

    SDocEvtHandler* m_pEventSink = nullptr;
    QWebChannel* m_pChannel = nullptr;
    bool m_bSilencedByHide = false;
    bool m_bMutedBeforeHide = false;
};
