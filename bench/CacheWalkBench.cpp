// Time to empty a cache-like tree of small files with DeleteFolderContents,
// against `rm -rf` of an identical copy. The cleaner's per-file debug lines
// are off, as they are without a log reader.
// Usage: bench_cache_walk [files (default 20000)] [repeats (default 5)]
//        bench_cache_walk --deep [levels (default 3000)]
// The second form builds a chain of folders with 200-character names, far
// deeper than any path may be long, and compares the peak memory of emptying
// it with that of emptying a chain of ten, and with `rm -rf` of the deep one.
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
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// `levels` nested folders of 200-character names below `root`, made by
// descriptor: their paths are far too long to be named whole.
bool MakeChain(const QString& root, int levels)
{
    QDir().mkpath(root);
    const QByteArray name(200, 'd');
    int fd = open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && level < levels; ++level) {
        const int child = mkdirat(fd, name.constData(), 0755) == 0
                              ? openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        close(fd);
        fd = child;
    }
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Peak resident memory, in KiB, of a child process that runs `work`.
long PeakKib(const std::function<int()>& work)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    int status = 0;
    struct rusage usage = {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

int DeepMain(int levels)
{
    QTemporaryDir work;
    const QString deep = work.filePath(QStringLiteral("deep"));
    const QString shallow = work.filePath(QStringLiteral("shallow"));
    const QString rmDeep = work.filePath(QStringLiteral("rm"));
    if (!work.isValid() || !MakeChain(deep, levels) || !MakeChain(shallow, 10) ||
        !MakeChain(rmDeep, levels)) {
        std::fprintf(stderr, "cannot build the chains in %s\n", qPrintable(work.path()));
        return 1;
    }
    const auto walk = [](const QString& folder) {
        return [folder] { return DeleteFolderContents(folder) == 1 && IsEmptyFolder(folder) ? 0 : 1; };
    };
    const long deepKib = PeakKib(walk(deep));
    const long shallowKib = PeakKib(walk(shallow));
    const QByteArray rmTarget = QFile::encodeName(rmDeep);
    const long rmKib = PeakKib([&rmTarget] {
        execlp("rm", "rm", "-rf", rmTarget.constData(), static_cast<char*>(nullptr));
        return 1;
    });
    if (deepKib < 0 || shallowKib < 0 || rmKib < 0) {
        std::fprintf(stderr, "a walk failed or left entries behind\n");
        return 1;
    }
    std::printf("chain              %d folders of 200-character names\n", levels);
    std::printf("peak, deep chain   %ld KiB\n", deepKib);
    std::printf("peak, 10 folders   %ld KiB\n", shallowKib);
    std::printf("peak, rm -rf deep  %ld KiB\n", rmKib);
    std::printf("deep / shallow     %.2fx (goal: 1.0x, flat with depth)\n", double(deepKib) / shallowKib);
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velquin.cachecleaner.debug=false"));
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == QLatin1String("--deep"))
        return DeepMain(args.size() > 2 ? args[2].toInt() : 3000);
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
    std::printf("ratio                 %.2fx (goal: at most 1.0x)\n", bestWalk / bestRm);
    return 0;
}
