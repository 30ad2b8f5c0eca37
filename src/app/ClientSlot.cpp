#include "app/ClientSlot.h"

#include "app/DataFolder.h"
#include "app/Texts.h"
#include "platform/FileLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <memory>

namespace ClientSlot {
namespace {
// Far more clients than anyone plays at once; past it the last slot is shared.
constexpr int kMaxSlots = 64;
// A client that an update's hand-over started waits this long for the slot of
// the client it replaces, which may still be ending.
constexpr int kHandOverWaitMs = 10000;

QString NameOf(int slot)
{
    return slot == 1 ? QStringLiteral("web") : QStringLiteral("web%1").arg(slot);
}

// Takes `slot` when no running client holds it; held for the life of the
// process, the system lets go when it ends.
bool TryHold(const QString& folder, int slot)
{
    static std::unique_ptr<FileLock> held;
    auto lock = std::make_unique<FileLock>(folder + u'/' + NameOf(slot) + QStringLiteral(".lock"),
                                           FileLock::Wait::No);
    if (!lock->IsHeld())
        return false;
    held = std::move(lock);
    return true;
}

int Claim()
{
    const QString folder = GetDataFolder() + QStringLiteral("QtWebEngine");
    QDir().mkpath(folder);
    if (qEnvironmentVariableIsSet(kHandedOverVariable)) {
        qunsetenv(kHandedOverVariable);
        const QDeadlineTimer deadline(kHandOverWaitMs);
        while (!deadline.hasExpired()) {
            if (TryHold(folder, 1))
                return 1;
            QThread::msleep(100);
        }
    }
    for (int slot = 1; slot < kMaxSlots; ++slot) {
        if (TryHold(folder, slot))
            return slot;
    }
    return kMaxSlots;
}
} // namespace

int Number()
{
    static const int slot = Claim();
    return slot;
}

QString ProfileName()
{
    return NameOf(Number());
}

QString CacheName()
{
    const QString platform = Texts::Text(Texts::PlatformName);
    return Number() == 1 ? platform : QStringLiteral("%1-%2").arg(platform).arg(Number());
}

QString PlacementKey()
{
    return QStringLiteral("slot%1").arg(Number());
}

QString ZoomKey()
{
    return QStringLiteral("zoom%1").arg(Number());
}

QString Titled(const QString& title)
{
    return Number() == 1 ? title : QStringLiteral("(%1) %2").arg(Number()).arg(title);
}

QString WindowTitle()
{
    return Titled(Texts::Text(Texts::ProductTitle));
}

QString ClientName()
{
    const QString product = Texts::Text(Texts::ProductTitle);
    return Number() == 1 ? product : QStringLiteral("%1 (%2)").arg(product).arg(Number());
}
} // namespace ClientSlot
