#pragma once

#include "game/GameZoom.h"

#include <QObject>
#include <QTimer>

class CMyHtmlView;
class QKeyEvent;

// Applies a GameZoom to the game view: the zoom keys, a Ctrl+wheel the page
// let pass, the drop-down's rows, the fit that follows the view's size. The
// choice is read from this client slot's key in the settings file at the start
// and written back shortly after each change. Only the page is zoomed: the
// window's title strip and the capture tool keep their size.
class GameViewZoom : public QObject
{
    Q_OBJECT
public:
    explicit GameViewZoom(CMyHtmlView* view, QObject* parent = nullptr);
    ~GameViewZoom() override;

    void ZoomIn();
    void ZoomOut();
    void Reset();
    void Fit();
    // Ctrl+= (also Ctrl++ and the keypad's +), Ctrl+- and Ctrl+0 that reached
    // the window, because the page did not take them. True when it was one.
    bool HandleKey(const QKeyEvent* event);

    bool IsFit() const { return m_zoom.IsFit(); }
    // What the page is shown at now, in percent (rounded).
    int ShownPercent() const;

Q_SIGNALS:
    // The shown size or the mode changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnWheel(int steps);
    void OnPageSize(const QSizeF& stage, const QSizeF& viewport);
    // Sets the view's factor to what the zoom says now; the page's engine may
    // have changed it (its own Ctrl+wheel zoom, a new document).
    void Apply();
    void ChoiceChanged();
    void Save();

    CMyHtmlView* m_pView;
    GameZoom m_zoom;
    double m_dShown = 1.0;
    // Many wheel steps make one write of the settings file.
    QTimer m_saveTimer;
};
