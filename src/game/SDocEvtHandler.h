#pragma once

#include <QObject>
#include <QString>

// Receives the game page's link clicks from the click-tracing script, which
// runs in the isolated script world and reaches this object through the web
// channel of that world only.
class SDocEvtHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public Q_SLOTS:
    // The href attribute of the nearest link around the clicked element.
    void OnDocumentClick(const QString& href);
};
