#include "update/RunUpdateCheck.h"

#include "app/ClientSlot.h"
#include "app/Texts.h"
#include "app/UpdateLog.h"
#include "update/CUpdateModule.h"

#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

namespace {
constexpr int kProgressSteps = 1000;

QString ProgressText(qint64 received, qint64 total)
{
    const QLocale locale(QLocale::Chinese, QLocale::China);
    QString text = QStringLiteral("正在下载新版本，请稍候……\n");
    if (total > 0)
        return text +
               QStringLiteral("已下载 %1 / %2 字节").arg(locale.toString(received), locale.toString(total));
    return text + QStringLiteral("已下载 %1 字节").arg(locale.toString(received));
}

QProgressDialog* MakeProgressDialog(QWidget* window)
{
    auto* dialog = new QProgressDialog(window);
    dialog->setObjectName(QStringLiteral("updateProgress"));
    dialog->setWindowTitle(ClientSlot::WindowTitle());
    dialog->setLabelText(ProgressText(0, 0));
    dialog->setCancelButtonText(QStringLiteral("取消"));
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setRange(0, 0);
    dialog->setMinimumWidth(360);
    // Over the login window only: the rest of the desktop stays usable.
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}
} // namespace

CUpdateModule* RunUpdateCheck(QWidget* window, const UpdateSettings& settings)
{
    TrimUpdateLog();
    auto* module = new CUpdateModule(Texts::Text(Texts::UpdateCacheName), Texts::Text(Texts::PlatformFolder),
                                     settings, window);
    auto dialog = std::make_shared<QPointer<QProgressDialog>>();

    QObject::connect(module, &CUpdateModule::downloadStarted, module, [module, window, dialog] {
        *dialog = MakeProgressDialog(window);
        QObject::connect(*dialog, &QProgressDialog::canceled, module, &CUpdateModule::Cancel);
        (*dialog)->show();
    });
    QObject::connect(module, &CUpdateModule::progress, module, [dialog](qint64 received, qint64 total) {
        QProgressDialog* d = *dialog;
        if (!d)
            return;
        if (total > 0) {
            d->setRange(0, kProgressSteps);
            d->setValue(int(std::min<qint64>(kProgressSteps, received * kProgressSteps / total)));
        }
        d->setLabelText(ProgressText(received, total));
    });
    QObject::connect(module, &CUpdateModule::finished, module, [module, dialog] {
        if (QProgressDialog* d = *dialog) {
            // Hiding, not closing: a closed progress dialog reports a cancel.
            d->disconnect(module);
            d->hide();
            d->deleteLater();
        }
        module->deleteLater();
    });
    if (auto* loginWindow = qobject_cast<QDialog*>(window)) {
        QObject::connect(loginWindow, &QDialog::finished, module, [module, dialog] {
            if (QProgressDialog* d = *dialog)
                d->deleteLater();
            delete module;
        });
    }
    module->Start(Texts::Text(Texts::ApiBaseUrl), Texts::Text(Texts::VersionQuery));
    return module;
}
