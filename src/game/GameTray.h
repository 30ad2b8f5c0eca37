#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QTimer>

class QMenu;
class QSystemTrayIcon;

// The game window's icon in the desktop's tray. A left click asks for the
// window; a right click opens the three-item menu with its left edge 130
// pixels left of the pointer. Menu items arrive as Command(id).
class GameTray : public QObject
{
    Q_OBJECT
public:
    enum Command
    {
        ToggleCommand = 32775, // "隐藏/显示（F10）"
        CleanCacheCommand = 32776,
        ExitCommand = 32777,
    };
    static constexpr int kMenuOffsetX = 130;
    static constexpr int kReleasePollMs = 20;

    GameTray(const QIcon& icon, const QString& toolTip, QObject* parent = nullptr);
    ~GameTray() override;

    void Add();
    void Remove();
    bool IsAdded() const { return m_bAdded; }
    // Whether the desktop has a tray to show the icon in.
    static bool IsTrayAvailable();

    void PopUpMenu(const QPoint& pointer);
    QMenu* Menu() const { return m_pMenu; }
    QSystemTrayIcon* Icon() const { return m_pIcon; }

Q_SIGNALS:
    void ShowRequested();
    void CommandChosen(int id);

private:
    QSystemTrayIcon* m_pIcon;
    QMenu* m_pMenu;
    bool m_bAdded = false;
    QTimer m_menuWait;
};
