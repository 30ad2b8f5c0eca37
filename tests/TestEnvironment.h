#pragma once

#include <QString>

// Every test program runs in a private world: HOME and the XDG folders point
// into one temporary folder made at start and removed at exit, so no test ever
// sees the real home folder.
namespace TestEnvironment {
// The temporary home of this test program.
QString Home();
// The data folder's "res" subfolder, created empty.
QString MakeResFolder();
// Removes everything below the temporary home but keeps the home itself.
void ClearHome();
// Path of the built client program.
QString ClientProgram();
// Writes `bytes` to `path`, creating parent folders.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Runs this test program again as the unprivileged user nobody (the tests run
// as root, which no permission stops), for the test `filter` only, with the
// variables `environment` ("NAME=value") added, from a copy of it in the
// temporary folder, which nobody can reach from any checkout. Returns its exit
// code, -1 when it could not run; its output goes to `output`.
int RunAsPlayer(const QString& filter, const QStringList& environment, QByteArray* output = nullptr);
// True inside such a run.
bool IsPlayerRun();
} // namespace TestEnvironment
