#include "game/GamePlacement.h"

#include <QStringList>

QString GamePlacement::ToText(const Remembered& remembered)
{
    const QRect& r = remembered.normal;
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(remembered.maximized ? 1 : 0);
}

std::optional<GamePlacement::Remembered> GamePlacement::FromText(const QString& text)
{
    constexpr int kMaxCoordinate = 100000;
    const QStringList parts = text.split(u',');
    if (parts.size() != 5)
        return std::nullopt;
    int numbers[5] = {};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || qAbs(numbers[i]) > kMaxCoordinate)
            return std::nullopt;
    }
    // The restored window has its one size; anything else is not this client's.
    if (QSize(numbers[2], numbers[3]) != kNormalSize || (numbers[4] != 0 && numbers[4] != 1))
        return std::nullopt;
    return Remembered{QRect(numbers[0], numbers[1], numbers[2], numbers[3]), numbers[4] == 1};
}

void GamePlacement::Start(const QRect& workArea, const QRect& screenArea,
                          const std::optional<Remembered>& last, const QList<QRect>& screens)
{
    SetAreas(workArea, screenArea);
    m_rcNormal = QRect(QPoint(), kNormalSize);
    m_rcNormal.moveCenter(workArea.center());
    m_bFullScreen = false;
    m_bMinimized = false;
    m_bMaximized = true;
    if (!last)
        return;
    m_bMaximized = last->maximized;
    // Its title strip must be on a screen that still exists, where the player
    // can take it; else it stays centred.
    const QRect strip(last->normal.topLeft(), QSize(last->normal.width(), kTitleHeight));
    for (const QRect& screen : screens) {
        if (screen.contains(strip.center())) {
            m_rcNormal = last->normal;
            return;
        }
    }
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
