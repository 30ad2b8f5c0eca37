// Time to empty a cache-like tree of small files with DeleteFolderContents,
// against `rm -rf` of an identical copy. The cleaner's per-file debug lines
// are off, as they are without a log reader.
// Usage: bench_cache_walk [files (default 20000)] [repeats (default 5)]
#include "update/CacheCleaner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kTopFolders = 20;
constexpr int kSubFolders = 10;

// kTopFolders x kSubFolders folders, the files spread evenly, 512 bytes each.
bool MakeTree(const QString& root, int files)
{
    const QByteArray bytes(512, 'c');
    const int perFolder = std::max(1, files / (kTopFolders * kSubFolders));
    int made = 0;
    for (int top = 0; top < kTopFolders && made < files; ++top) {
        for (int sub = 0; sub < kSubFolders && made < files; ++sub) {
            const QString folder = QStringLiteral("%1/%2/%3").arg(root).arg(top, 2, 16, QChar('0')).arg(sub);
            if (!QDir().mkpath(folder))
                return false;
            for (int i = 0; i < perFolder && made < files; ++i, ++made) {
                QFile file(QStringLiteral("%1/f_%2").arg(folder).arg(made, 6, 16, QChar('0')));
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                    return false;
            }
        }
    }
    return true;
}

bool Copy(const QString& from, const QString& to)
{
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
}

bool IsEmptyFolder(const QString& path)
{
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velquin.cachecleaner.debug=false"));
    const QStringList args = app.arguments();
    const int files = args.size() > 1 ? args[1].toInt() : 20000;
    const int repeats = args.size() > 2 ? args[2].toInt() : 5;

    QTemporaryDir work;
    const QString base = work.filePath(QStringLiteral("base"));
    if (!work.isValid() || !MakeTree(base, files)) {
        std::fprintf(stderr, "cannot build the tree in %s\n", qPrintable(work.path()));
        return 1;
    }

    double bestWalk = 1e9;
    double bestRm = 1e9;
    for (int i = 0; i < repeats; ++i) {
        const QString walkCopy = work.filePath(QStringLiteral("walk"));
        const QString rmCopy = work.filePath(QStringLiteral("rm"));
        if (!Copy(base, walkCopy) || !Copy(base, rmCopy))
            return 1;
        QProcess::execute(QStringLiteral("sync"), {});

        QElapsedTimer timer;
        timer.start();
        DeleteFolderContents(walkCopy);
        bestWalk = std::min(bestWalk, timer.nsecsElapsed() / 1e9);
        if (!IsEmptyFolder(walkCopy)) {
            std::fprintf(stderr, "the walk left entries behind\n");
            return 1;
        }
        QDir(walkCopy).removeRecursively();

        timer.restart();
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), rmCopy});
        bestRm = std::min(bestRm, timer.nsecsElapsed() / 1e9);
    }

    std::printf("files            %d in %d folders, best of %d\n", files, kTopFolders * kSubFolders, repeats);
    std::printf("DeleteFolderContents  %.3f s\n", bestWalk);
    std::printf("rm -rf                %.3f s\n", bestRm);
    std::printf("ratio                 %.2fx (goal: at most 1.2x)\n", bestWalk / bestRm);
    return 0;
}
