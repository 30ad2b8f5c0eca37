/*
 * Reads the raw bytes of the .fileversion section with libelf. The path overload opens the file
 * and hands it to the descriptor overload. That overload initialises libelf, scans the sections by
 * name and always ends its Elf handle.
 */
#include "platform/FileVersionElf.h"

#include <QFile>
#include <QString>

#include <cstring>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

namespace {
std::optional<QByteArray> FindSection(Elf* elf)
{
    size_t namesIndex = 0;
    // Names live in the section-name string table; without its index no section name can be read.
    if (elf_kind(elf) != ELF_K_ELF || elf_getshdrstrndx(elf, &namesIndex) != 0)
        return std::nullopt;
    for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
        GElf_Shdr header;
        if (!gelf_getshdr(scn, &header))
            return std::nullopt;
        const char* name = elf_strptr(elf, namesIndex, header.sh_name);
        // The first section with this exact name wins; a section whose name cannot be read is
        // skipped.
        if (!name || std::strcmp(name, ".fileversion") != 0)
            continue;
        // libelf checks the section against the file size and fails on a lie.
        Elf_Data* data = elf_getdata(scn, nullptr);
        if (!data || !data->d_buf)
            return std::nullopt;
        return QByteArray(static_cast<const char*>(data->d_buf), qsizetype(data->d_size));
    }
    return std::nullopt;
}
} // namespace

std::optional<QByteArray> ReadFileVersionSection(int fd)
{
    if (fd < 0 || elf_version(EV_CURRENT) == EV_NONE)
        return std::nullopt;
    std::optional<QByteArray> result;
    // A descriptor that libelf cannot open leaves the result as nullopt.
    if (Elf* elf = elf_begin(fd, ELF_C_READ, nullptr)) {
        result = FindSection(elf);
        elf_end(elf);
    }
    return result;
}

std::optional<QByteArray> ReadFileVersionSection(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result = ReadFileVersionSection(fd);
    ::close(fd);
    return result;
}
