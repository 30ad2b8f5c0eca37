#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// Where the game window stands, decided without a display: restored (1000 x 700
// where the player last put it), maximised to the work area, or full screen;
// and whether the title strip's minimise button sent it to the taskbar, so that
// the hide/show key brings it back as it was. The window applies the result.
class GamePlacement
{
public:
    static constexpr QSize kNormalSize{1000, 700};
    static constexpr int kTitleHeight = 31;
    static constexpr int kCornerEllipse = 16;

    // What a client remembers of its window from one run to the next.
    struct Remembered
    {
        QRect normal;
        bool maximized = true;
    };
    // "x,y,width,height,maximised" as the settings file keeps it.
    static QString ToText(const Remembered& remembered);
    // Nothing for a text that is not such a place (of a sane size).
    static std::optional<Remembered> FromText(const QString& text);

    // Maximised, with the restored place centred on the work area; or as
    // `last` left it, when its restored place still lies on one of `screens`.
    void Start(const QRect& workArea, const QRect& screenArea, const std::optional<Remembered>& last = {},
               const QList<QRect>& screens = {});
    Remembered Memory() const { return {m_rcNormal, m_bMaximized}; }
    // The screen or its panels changed.
    void SetAreas(const QRect& workArea, const QRect& screenArea);

    void Maximize();
    void Restore();
    // A double click on the strip: maximised and restored swap, the minimise
    // flag stays as it is.
    void ToggleMaximized();
    void EnterFullScreen();
    // Full screen is left to the maximised state.
    void LeaveFullScreen();
    void MinimizeByButton();
    // The window is back from the taskbar, by whatever means.
    void CameBack();
    // The player dragged the restored window to `topLeft`.
    void Moved(const QPoint& topLeft);

    // The window's rectangle on the screen.
    QRect WindowRect() const;
    // The game view's rectangle in the window.
    QRect ViewRect() const;
    bool ShowsTitleStrip() const { return !m_bFullScreen; }
    // Restore stands where maximise would while maximised.
    bool ShowsRestoreButton() const { return m_bMaximized; }
    int CornerEllipse() const { return m_bFullScreen ? 0 : kCornerEllipse; }
    // Only a restored window follows a drag of its strip.
    bool CanDrag() const { return !m_bMaximized && !m_bFullScreen; }
    // A maximised window that comes back from the taskbar is fitted again:
    // the work area may have changed meanwhile.
    bool RefitsWhenBack() const { return m_bMaximized && !m_bFullScreen; }

    bool IsFullScreen() const { return m_bFullScreen; }
    bool IsMaximized() const { return m_bMaximized; }
    bool IsMinimized() const { return m_bMinimized; }
    QRect NormalRect() const { return m_rcNormal; }
    QRect WorkArea() const { return m_rcWork; }
    QRect ScreenArea() const { return m_rcScreen; }

private:
    bool m_bFullScreen = false;
    bool m_bMaximized = false;
    bool m_bMinimized = false;
    QRect m_rcNormal{QPoint(), kNormalSize};
    QRect m_rcWork{QPoint(), kNormalSize};
    QRect m_rcScreen{QPoint(), kNormalSize};
};
