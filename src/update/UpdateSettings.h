#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// Limits that no server answer can push the update past. The defaults are the
// product's; tests shorten the times so hostile servers are met in seconds.
struct UpdateLimits
{
    int connectTimeoutMs = 5000;
    // No byte for this long ends a transfer.
    int idleTimeoutMs = 30000;
    // A rate under minBytesPerSecond over a whole window of slowWindowMs ends a transfer.
    qint64 minBytesPerSecond = 1024;
    int slowWindowMs = 60000;
    qint64 maxAnswerBytes = 1023;
    qint64 maxStatementBytes = 4096;
    qint64 maxProgramBytes = qint64(256) << 20;
    int maxRedirects = 5;
};

struct UpdateSettings
{
    UpdateLimits limits;
    // Base64 of the 32 raw bytes of the Ed25519 key that signs updates; empty
    // refuses every update.
    QByteArray publicKeyBase64;
    // Ends the process once the new program has been started.
    std::function<void()> exitProcess;

    // The product's limits, built-in key and exit.
    static UpdateSettings Defaults();
};
