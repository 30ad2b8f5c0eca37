// Throughput and peak memory of GetFileMd5Text against coreutils md5sum.
// Usage: bench_md5 [size-in-MiB ...]   (default: 64 512)
#include "app/FileUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Both fields start at the neutral value for how Best and the loop fold runs together: 1e9 seconds
// is beaten by any real minimum, and zero KiB by any real maximum.
struct Run
{
    double seconds = 1e9;
    long peakKiB = 0;
};

// Wall time from before the fork until wait4 returns, so it includes fork and exec. ru_maxrss from
// wait4 is the child's peak resident size, which Linux reports in KiB.
Run Measure(const QList<QByteArray>& command)
{
    QElapsedTimer timer;
    timer.start();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const QByteArray& a : command)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        // The child's output goes to /dev/null so that printing the digest is not timed. Exit 126
        // means the redirect failed and 127 means exec failed.
        if (!freopen("/dev/null", "w", stdout))
            _exit(126);
        // execv does no PATH lookup, so the first element of the command must be a full path, as
        // "/usr/bin/md5sum" and self are.
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return Run{timer.nsecsElapsed() / 1e9, usage.ru_maxrss};
}

// The fastest time and the largest peak over the repeats.
Run Best(const QList<QByteArray>& command, int repeats)
{
    Run best;
    for (int i = 0; i < repeats; ++i) {
        const Run r = Measure(command);
        best.seconds = std::min(best.seconds, r.seconds);
        best.peakKiB = std::max(best.peakKiB, r.peakKiB);
    }
    return best;
}

bool MakeFile(const QString& path, qint64 mebibytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, '\0');
    // Every 64th byte of the block is rewritten with the MiB index, so the blocks differ. For
    // example, m = 1 and i = 64 give char(65).
    for (qint64 m = 0; m < mebibytes; ++m) {
        for (int i = 0; i < block.size(); i += 64)
            block[i] = char(m + i);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Child mode: Measure runs this program again with --digest, so the digest is timed in its own
    // process, just as md5sum is. An empty digest exits 1.
    if (argc == 3 && QByteArray(argv[1]) == "--digest") {
        QString digest;
        GetFileMd5Text(QString::fromLocal8Bit(argv[2]), digest);
        std::printf("%s\n", qPrintable(digest));
        return digest.isEmpty() ? 1 : 0;
    }
    QList<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toLongLong();
    if (sizes.isEmpty())
        sizes = {64, 512};
    QTemporaryDir dir;
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    std::printf("%8s %12s %12s %8s %14s %14s\n", "MiB", "md5sum MB/s", "velquin MB/s", "ratio",
                "md5sum peakKiB", "velquin peakKiB");
    for (const qint64 size : sizes) {
        const QString path = dir.filePath(QStringLiteral("data"));
        if (!MakeFile(path, size))
            return 1;
        const QByteArray file = path.toLocal8Bit();
        // This untimed run reads the file once, so both timed tools start from a warm cache.
        Measure({"/usr/bin/md5sum", file}); // warm the page cache
        const Run ref = Best({"/usr/bin/md5sum", file}, 3);
        const Run own = Best({self, "--digest", file}, 3);
        // Throughput is the size divided by the best seconds. The ratio is md5sum's time over
        // ours, so 1.00 s against 1.05 s prints 0.952.
        std::printf("%8lld %12.0f %12.0f %8.3f %14ld %14ld\n", size, size / ref.seconds, size / own.seconds,
                    ref.seconds / own.seconds, ref.peakKiB, own.peakKiB);
        // The same path is reused for every size, so each file is removed before the next one is
        // built.
        QFile::remove(path);
    }
    std::printf(
        "ratio = velquin throughput / md5sum throughput (target >= 0.95); peak memory should not grow "
        "with the file size\n");
    return 0;
}
