#pragma once

#include <QObject>
#include <QSizeF>
#include <QString>

// Receives the game page's link clicks, the Ctrl+wheel it let pass and its
// sizes from the page-watching script, which runs in the isolated script world
// and reaches this object through the web channel of that world only.
class SDocEvtHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    // The href attribute of the nearest link around the clicked element.
    void OnDocumentClick(const QString& href);
    void OnCtrlWheel(int steps);
    void OnPageSize(double stageWidth, double stageHeight, double viewportWidth, double viewportHeight);

Q_SIGNALS:
    void ctrlWheel(int steps);
    void pageSize(const QSizeF& stage, const QSizeF& viewport);
};
