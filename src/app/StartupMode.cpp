#include "app/StartupMode.h"

QString RawCommandLine(const QStringList& argumentsAfterProgram)
{
    return argumentsAfterProgram.join(u' ');
}

StartupMode ParseStartupMode(const QString& commandLine)
{
    StartupMode mode;
    if (commandLine.right(2) == QLatin1String("-u"))
        return mode;
    if (commandLine.left(2) != QLatin1String("-d") || commandLine.size() == 2)
        return mode;
    // "-d", one separator character that is not examined, then the path as it stands.
    mode.handOver = true;
    mode.target = commandLine.mid(3);
    return mode;
}
