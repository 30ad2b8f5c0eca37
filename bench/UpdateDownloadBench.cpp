// Download throughput and peak memory of the update's transfer against curl -o,
// both fetching the same program from the demo platform on 127.0.0.1.
// Usage: bench_update_download [size-in-MiB ...]   (default: 64 256)
// The client's peak memory must stay flat as the file grows.
#include "update/UpdateTransfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct Run
{
    double seconds = 1e9;
    long peakKiB = 0;
};

// A nonzero or abnormal exit is reported on stderr, but the run's time and peak are still
// returned.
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
        if (!freopen("/dev/null", "w", stdout))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "bench: %s failed\n", command.first().constData());
    return Run{timer.nsecsElapsed() / 1e9, usage.ru_maxrss};
}

bool MakeFile(const QString& path, qint64 mebibytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // One 1 MiB block with byte i set to (i*131+7)&0xff is written once per MiB. For example, i =
    // 1 gives 138.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + 7) & 0xff);
    for (qint64 i = 0; i < mebibytes; ++i) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// Child mode: one download through the update's transfer, exit 0 when complete.
int Download(int argc, char* argv[])
{
    // Each download runs in a process of its own, so its peak memory is the transfer's alone. The
    // byte limit is raised to the maximum so that no test size is refused. The finished signal
    // sets the exit code: 0 when the transfer succeeded, 1 otherwise.
    QCoreApplication app(argc, argv);
    QNetworkAccessManager network;
    UpdateLimits limits;
    limits.maxProgramBytes = std::numeric_limits<qint64>::max();
    UpdateTransfer transfer(&network, limits);
    QObject::connect(&transfer, &UpdateTransfer::finished, &app,
                     [&] { app.exit(transfer.Succeeded() ? 0 : 1); });
    // argv[2] is the address and argv[3] is the output path, matching the "--download url ours"
    // command that main builds.
    QFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    // The transfer gets only the raw descriptor, so the QFile must stay open until app.exec
    // returns; it does, because it lives in this scope.
    transfer.GetFile(QUrl(QString::fromLocal8Bit(argv[2])), file.handle());
    return app.exec();
}

// Starts the demo platform on any free port and reads its output lines until one matches
// "listening on URL". Start fails when no matching line arrives within ten seconds of the last
// output. The destructor kills the server and waits for it.
struct Platform
{
    QProcess process;
    QString url;

    bool Start(const QString& folder)
    {
        process.start(QStringLiteral(VELQUIN_BINARY_DIR "/velt-demo-platform"),
                      {"--port", "0", "--update-dir", folder});
        if (!process.waitForStarted(10000))
            return false;
        static const QRegularExpression listening(QStringLiteral("^listening on (http://\\S+)"));
        while (process.waitForReadyRead(10000)) {
            const auto match = listening.match(QString::fromUtf8(process.readLine()));
            if (match.hasMatch()) {
                // MakeFile names the program "velquin" in the folder passed as --update-dir, and
                // this path asks for it.
                url = match.captured(1) + QStringLiteral("/update/velquin");
                return true;
            }
        }
        return false;
    }
    ~Platform()
    {
        process.kill();
        process.waitForFinished();
    }
};
} // namespace

int main(int argc, char* argv[])
{
    // This is checked before a QCoreApplication exists, because Download creates its own.
    if (argc == 4 && qstrcmp(argv[1], "--download") == 0)
        return Download(argc, argv);

    QCoreApplication app(argc, argv);
    QList<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toLongLong();
    if (sizes.isEmpty())
        sizes = {64, 256};
    QTemporaryDir dir;
    // The transfer writes update-log lines; keep them out of the real data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray curl = "/usr/bin/curl";
    const QByteArray ours = QFile::encodeName(dir.path() + "/ours");
    const QByteArray theirs = QFile::encodeName(dir.path() + "/theirs");

    std::printf("%8s %14s %14s %7s %14s %14s\n", "MiB", "velquin MB/s", "curl MB/s", "ratio", "velquin peak",
                "curl peak");
    for (const qint64 mib : sizes) {
        if (!MakeFile(dir.path() + "/velquin", mib))
            return 1;
        // Each size gets a fresh server, which is killed at the end of the iteration.
        Platform platform;
        if (!platform.Start(dir.path()))
            return 1;
        const QByteArray url = platform.url.toUtf8();
        Run best{}, reference{};
        // Alternate the two, best of five each, so both see the same machine load.
        for (int i = 0; i < 5; ++i) {
            const Run r = Measure({curl, "-s", "-o", theirs, url});
            reference.seconds = std::min(reference.seconds, r.seconds);
            reference.peakKiB = std::max(reference.peakKiB, r.peakKiB);
            const Run o = Measure({self, "--download", url, ours});
            best.seconds = std::min(best.seconds, o.seconds);
            best.peakKiB = std::max(best.peakKiB, o.peakKiB);
            // Both outputs are removed after every round, so each run writes a new file.
            QFile::remove(QString::fromLocal8Bit(ours));
            QFile::remove(QString::fromLocal8Bit(theirs));
        }
        // Converts MiB to decimal megabytes for the rate. For example, 64 MiB is 67.108864 MB.
        const double megabytes = mib * 1048576.0 / 1e6;
        // The ratio is curl's time over ours, so a value above 1 means our transfer was faster.
        std::printf("%8lld %14.1f %14.1f %6.2fx %11ld KiB %10ld KiB\n", mib, megabytes / best.seconds,
                    megabytes / reference.seconds, reference.seconds / best.seconds, best.peakKiB,
                    reference.peakKiB);
    }
    return 0;
}
