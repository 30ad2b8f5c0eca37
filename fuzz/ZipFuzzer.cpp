// The ZIP reader unpacks archives into the data folder; a damaged or crafted
// archive must neither crash it nor put anything outside the folder.
#include "login/FirstRunSetup.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir base;
    if (!base.isValid())
        std::abort();
    const QString root = base.path() + QStringLiteral("/x");
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/into"));
    const QByteArray archive = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    ExtractZipArchive(archive, root + QStringLiteral("/into"));
    // Nothing may appear beside the extraction folder, and nothing inside it may be a link.
    if (QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) !=
        QStringList{QStringLiteral("into")})
        std::abort();
    QDirIterator it(root + QStringLiteral("/into"),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isSymLink())
            std::abort();
    }
    return 0;
}
