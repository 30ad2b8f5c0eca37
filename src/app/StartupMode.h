#pragma once

#include <QString>
#include <QStringList>

// The raw command line: the arguments after the program name joined by single
// blanks, the form whose first and last two characters select the start-up mode.
QString RawCommandLine(const QStringList& argumentsAfterProgram);

struct StartupMode
{
    bool handOver = false;
    QString target; // the program to replace, for the hand-over
};

// "-d <target>" asks for the update hand-over; a line ending in "-u" (even one
// beginning with "-d") and everything else start normally.
StartupMode ParseStartupMode(const QString& commandLine);
