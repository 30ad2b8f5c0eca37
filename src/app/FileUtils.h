#pragma once

#include <QString>

// Version text of a program file: "" when no file is there, "None VerSion Supprot"
// when the file carries no version section.
QString GetFileVersionText(const QString& path);
// The same of the file open for reading at `fd`.
QString GetFileVersionText(int fd);
// The running program's own version text, read from the file it runs from, so
// that it holds even once that file's name was removed.
QString GetOwnVersionText();

// Appends the 32 lower-case hex digits of the file's MD5 to `digest`; on any
// failure `digest` stays as it was. The file is streamed in blocks.
void GetFileMd5Text(const QString& path, QString& digest);

// A version text read as the number its digits make when the dots are removed
// ("1.0.0.9" gives 1009); leading digits only, none gives 0.
qint64 GluedVersionNumber(const QString& versionText);
