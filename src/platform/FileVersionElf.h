#pragma once

#include <QByteArray>
#include <optional>

// Contents of the section `.fileversion` of an ELF file; nullopt when the file
// is not a readable ELF file or has no such section.
std::optional<QByteArray> ReadFileVersionSection(const QString& path);
// The same, of the file open for reading at `fd` (left open).
std::optional<QByteArray> ReadFileVersionSection(int fd);
