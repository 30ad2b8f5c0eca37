#pragma once

#include <QDateTime>
#include <QString>

// The update log "<data>/res/update.log": UTF-16LE without byte-order mark,
// one line per event, each ended by CR LF.
QString UpdateLogPath();

// "2014- 1- 5  1: 2: 3 : \tUpdateModule\t<message>": blank-padded fields.
QString FormatUpdateLogLine(const QDateTime& when, const QString& message);

// Appends one time-stamped line. 0 when written, -1 when the file cannot be
// opened or written; the "res" folder is never created here.
int WriteUpdateLog(const QString& message);

// Deletes the log when it has grown past 10 MiB.
void TrimUpdateLog();

constexpr qint64 kUpdateLogLimit = 10485760;
