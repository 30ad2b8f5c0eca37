#pragma once

// The application: picks the start-up mode from the command line and either
// hands an update over or runs the client's windows.
class CVelquinApp
{
public:
    static int Main(int argc, char* argv[]);

private:
    static int RunClient(int argc, char* argv[]);
};
