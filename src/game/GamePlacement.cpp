#include "game/GamePlacement.h"

void GamePlacement::Start(const QRect& workArea, const QRect& screenArea)
{
    SetAreas(workArea, screenArea);
    m_rcNormal = QRect(QPoint(), kNormalSize);
    m_rcNormal.moveCenter(workArea.center());
    m_bFullScreen = false;
    m_bMinimized = false;
    m_bMaximized = true;
}

void GamePlacement::SetAreas(const QRect& workArea, const QRect& screenArea)
{
    m_rcWork = workArea;
    m_rcScreen = screenArea;
}

void GamePlacement::Maximize()
{
    m_bMinimized = false;
    m_bMaximized = true;
}

void GamePlacement::Restore()
{
    m_bMinimized = false;
    m_bMaximized = false;
}

void GamePlacement::ToggleMaximized()
{
    if (!m_bFullScreen)
        m_bMaximized = !m_bMaximized;
}

// Only a window on screen can go full screen, so it is no longer minimised.
void GamePlacement::EnterFullScreen()
{
    m_bMinimized = false;
    m_bFullScreen = true;
}

void GamePlacement::LeaveFullScreen()
{
    m_bFullScreen = false;
    m_bMaximized = true;
}

void GamePlacement::MinimizeByButton()
{
    m_bMinimized = true;
}

void GamePlacement::CameBack()
{
    m_bMinimized = false;
}

void GamePlacement::Moved(const QPoint& topLeft)
{
    if (CanDrag())
        m_rcNormal.moveTopLeft(topLeft);
}

// Maximised means at the work area's own origin, so that a panel at the top of
// the screen never covers the title strip.
QRect GamePlacement::WindowRect() const
{
    if (m_bFullScreen)
        return m_rcScreen;
    return m_bMaximized ? m_rcWork : m_rcNormal;
}

QRect GamePlacement::ViewRect() const
{
    const QSize window = WindowRect().size();
    const int top = m_bFullScreen ? 0 : kTitleHeight;
    return QRect(0, top, window.width(), qMax(0, window.height() - top));
}
