#include "app/ProgramEnd.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
std::function<void(int)>& Handler()
{
    static std::function<void(int)> handler;
    return handler;
}
bool s_requested = false;
int s_exitCode = 0;
} // namespace

void ProgramEnd::SetHandler(std::function<void(int exitCode)> handler)
{
    Handler() = std::move(handler);
}

void ProgramEnd::Request(int exitCode)
{
    if (Handler()) {
        Handler()(exitCode);
        return;
    }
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
