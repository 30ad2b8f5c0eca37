#include "game/GameTray.h"

#include "app/Words.h"
#include "platform/StatusNotifierHost.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

GameTray::GameTray(const QIcon& icon, const QString& toolTip, QObject* parent)
    : QObject(parent), m_pIcon(new QSystemTrayIcon(icon, this)), m_pMenu(new QMenu)
{
    m_pIcon->setToolTip(toolTip);
    const struct
    {
        QString text;
        int id;
    } items[] = {
        {Words::WithKey(Words::kHideShow, QStringLiteral("F10")), ToggleCommand},
        {QString::fromUtf16(Words::kClearCache), CleanCacheCommand},
        {QString::fromUtf16(Words::kExit), ExitCommand},
    };
    for (const auto& item : items) {
        const int id = item.id;
        connect(m_pMenu->addAction(item.text), &QAction::triggered, this,
                [this, id] { Q_EMIT CommandChosen(id); });
    }
    // In an X tray the menu is opened by hand rather than as the icon's
    // context menu, so that it opens left of the pointer. A StatusNotifierItem
    // exports it instead, and the desktop's tray shows it as its own.
    const bool exported = HasStatusNotifierWatcher();
    if (exported)
        m_pIcon->setContextMenu(m_pMenu);
    connect(m_pIcon, &QSystemTrayIcon::activated, this,
            [this, exported](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Q_EMIT ShowRequested();
                else if (reason == QSystemTrayIcon::Context && !exported)
                    m_menuWait.start();
            });
    // The tray reports the right button as it goes down, while the tray's
    // window still holds the pointer; the menu opens once it is released, as
    // menus of tray icons do, so that it can take the pointer.
    m_menuWait.setInterval(kReleasePollMs);
    connect(&m_menuWait, &QTimer::timeout, this, [this] {
        if (QGuiApplication::mouseButtons() & Qt::RightButton)
            return;
        m_menuWait.stop();
        PopUpMenu(QCursor::pos());
    });
}

GameTray::~GameTray()
{
    Remove();
    delete m_pMenu;
}

void GameTray::Add()
{
    m_pIcon->show();
    m_bAdded = true;
}

void GameTray::Remove()
{
    m_pMenu->hide();
    m_pIcon->hide();
    m_bAdded = false;
}

bool GameTray::IsTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void GameTray::PopUpMenu(const QPoint& pointer)
{
    m_pMenu->popup(QPoint(pointer.x() - kMenuOffsetX, pointer.y()));
}
