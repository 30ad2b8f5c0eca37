#include "app/ProgramEnd.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
bool s_requested = false;
int s_exitCode = 0;
} // namespace

void ProgramEnd::Request(int exitCode)
{
    // The first request wins: a later one comes from a window that is closing anyway.
    if (!s_requested) {
        s_requested = true;
        s_exitCode = exitCode;
    }
    std::fflush(nullptr);
    // Ends every loop of this thread, nested ones included; a request made
    // before the main loop runs is seen by the entry instead.
    QCoreApplication::exit(s_exitCode);
}

bool ProgramEnd::IsRequested()
{
    return s_requested;
}

int ProgramEnd::ExitCode()
{
    return s_exitCode;
}
