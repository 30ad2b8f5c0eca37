/*
 * Wires a new CUpdateModule to a progress dialog that is created only once the download starts.
 * The dialog is held through a shared QPointer, so every lambda sees the same dialog, and sees
 * null once it has been deleted.
 */
#include "update/RunUpdateCheck.h"

#include "app/Texts.h"
#include "app/UpdateLog.h"
#include "update/CUpdateModule.h"
#include "update/UpdateProgressDlg.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

CUpdateModule* RunUpdateCheck(QWidget* window, const UpdateSettings& settings)
{
    TrimUpdateLog();
    auto* module = new CUpdateModule(Texts::Text(Texts::UpdateCacheName), Texts::Text(Texts::PlatformFolder),
                                     settings, window);
    auto dialog = std::make_shared<QPointer<UpdateProgressDlg>>();

    QObject::connect(module, &CUpdateModule::downloadStarted, module, [module, window, dialog] {
        *dialog = new UpdateProgressDlg(window);
        QObject::connect(*dialog, &UpdateProgressDlg::canceled, module, &CUpdateModule::Cancel);
        (*dialog)->show();
    });
    QObject::connect(module, &CUpdateModule::progress, module, [dialog](qint64 received, qint64 total) {
        if (UpdateProgressDlg* d = *dialog)
            d->SetProgress(received, total);
    });
    // Both objects go with deleteLater, not delete, because this lambda runs inside the module's
    // own emission of finished.
    QObject::connect(module, &CUpdateModule::finished, module, [module, dialog] {
        if (UpdateProgressDlg* d = *dialog) {
            // Hiding, not closing: closing the dialog reports a cancel.
            d->disconnect(module);
            d->hide();
            d->deleteLater();
        }
        module->deleteLater();
    });
    if (auto* loginWindow = qobject_cast<QDialog*>(window)) {
        QObject::connect(loginWindow, &QDialog::finished, module, [module, dialog] {
            if (UpdateProgressDlg* d = *dialog)
                d->deleteLater();
            // Closing the login window deletes the module outright, abandoning a check still under
            // way; a dialog that was already created goes with deleteLater.
            delete module;
        });
    }
    module->Start(Texts::Text(Texts::ApiBaseUrl), Texts::Text(Texts::VersionQuery));
    return module;
}
