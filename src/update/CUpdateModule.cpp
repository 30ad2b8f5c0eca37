/*
 * Runs one update check as a chain of asynchronous steps over a single current UpdateTransfer. The
 * constructor claims the cache through a lock file, and Start asks the version interface. An
 * offered http or https program is downloaded into a freshly created cache file, then its signed
 * statement is fetched from the same URL plus ".sig". Only after CheckProgram accepts both does
 * the cache file start in hand-over mode. Every other exit goes through Refuse, Cancel or Finish,
 * which clear m_busy and emit finished().
 */
#include "update/CUpdateModule.h"

#include "app/FileUtils.h"
#include "app/UpdateLog.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "update/InstalledUpdate.h"
#include "update/UpdateStatement.h"
#include "update/UpdateTransfer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QProcess>

#include <cstring>

namespace {
// Closes a check's record in the update log after a skip or a no-update answer.
const QString kSeparator = QStringLiteral("=====================");

QString WithoutTrailingSlash(QString base)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString ErrorText(int error)
{
    // Turns an errno value from the platform helpers into the C library's message text.
    return QString::fromLocal8Bit(std::strerror(error));
}

// Kept until the process ends: no other client removes the file it runs from.
void HoldForLife(std::unique_ptr<FileLock> lock)
{
    // A function-local static lives until the process exits, so the lock moved here is held to the
    // end.
    static std::unique_ptr<FileLock> held;
    held = std::move(lock);
}
} // namespace

bool IsNoUpdateAnswer(const QString& answer)
{
    // Short answers count as no update, including the empty answer of a failed request and "-1".
    if (answer.size() <= 5)
        return true;
    // The leading decimal number as strtol reads it: blanks, a sign, digits.
    qsizetype i = 0;
    while (i < answer.size() && QStringView(u" \t\n\v\f\r").contains(answer.at(i)))
        ++i;
    // After blanks, anything not starting with '-' offers an update, e.g. "12345678" or a URL; the
    // URL test then decides.
    if (i >= answer.size() || answer.at(i) != u'-')
        return false;
    // Leading zeros are skipped: "  -0003x" returns true at the 3, while "-00000" reaches the end
    // and returns false, counting as an offer.
    for (++i; i < answer.size() && answer.at(i) >= u'0' && answer.at(i) <= u'9'; ++i) {
        if (answer.at(i) != u'0')
            return true;
    }
    return false;
}

QUrl DownloadUrlOf(const QString& answer)
{
    const QUrl url(answer.trimmed(), QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    return url.isValid() && web && !url.host().isEmpty() ? url : QUrl();
}

CUpdateModule::CUpdateModule(const QString& cacheName, const QString& platformFolder,
                             const UpdateSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_network(new QNetworkAccessManager(this))
{
    // Network requests use the system's proxy configuration.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    const QString appData = Paths::AppDataFolder();
    m_strCacheFolder = appData + QStringLiteral("/cache");
    m_strCacheFile = m_strCacheFolder + cacheName;
    m_strPlatformFolder = platformFolder;
    // No separator is added between folder and cacheName; the target is the program's own name
    // inside the platform folder under the app data folder.
    m_strTargetPath = appData + platformFolder + Paths::OwnProgramName();
    // An empty reason means this process holds the cache lock; otherwise Start only logs the
    // reason.
    m_strSkipReason = ClaimCache();
}

QString CUpdateModule::ClaimCache()
{
    // The folder is the user's alone: no one else can put a name into it.
    if (const int error = ExclusiveFile::MakePrivateFolder(m_strCacheFolder))
        return QStringLiteral("the cache folder cannot be made private: ") + ErrorText(error);
    // With Wait::No, a lock held by another client fails at once instead of blocking the
    // constructor.
    auto lock = std::make_unique<FileLock>(m_strCacheFile + QStringLiteral(".lock"), FileLock::Wait::No);
    if (!lock->IsHeld())
        return QStringLiteral("another client is updating");
    // A downloaded program whose hand-over failed runs as the client: it keeps its file.
    if (Paths::IsRunningProgram(m_strCacheFile)) {
        // Running from the cache file, this process keeps the lock to its end but leaves m_lock
        // empty, so DownloadAndRun refuses too.
        HoldForLife(std::move(lock));
        return QStringLiteral("version %1 runs from the update cache").arg(GetOwnVersionText());
    }
    m_lock = std::move(lock);
    // A leftover of an earlier run is never resumed nor run.
    QFile::remove(m_strCacheFile);
    return QString();
}

CUpdateModule::~CUpdateModule()
{
    // An idle module has nothing to abandon; finished() is not emitted here.
    if (!m_busy)
        return;
    if (m_transfer)
        m_transfer->Abort();
    WriteUpdateLog(QStringLiteral("Update abandoned: the login window closed"));
    m_cache.Remove();
}

UpdateTransfer* CUpdateModule::NewTransfer()
{
    // deleteLater rather than delete, because a new transfer is made inside the finished handler
    // of the old one.
    if (m_transfer)
        m_transfer->deleteLater();
    m_transfer = new UpdateTransfer(m_network, m_settings.limits, this);
    return m_transfer;
}

void CUpdateModule::Start(const QString& apiBase, const QString& query)
{
    if (!m_strSkipReason.isEmpty()) {
        WriteUpdateLog(QStringLiteral("Update skipped: ") + m_strSkipReason);
        WriteUpdateLog(kSeparator);
        // m_busy never became true, so finished() arrives before any request is made.
        return Finish();
    }
    const QString version = GetOwnVersionText();
    WriteUpdateLog(WithoutTrailingSlash(apiBase) + u'\\' + query + version);
    // The decision waits for versionChecked; an offer goes straight to the download.
    connect(this, &CUpdateModule::versionChecked, this, [this](bool available) {
        if (available)
            DownloadAndRun(m_strDownloadUrl);
        else
            Finish();
    });
    CheckVersion(apiBase, query, version);
}

void CUpdateModule::CheckVersion(const QString& apiBase, const QString& query, const QString& version)
{
    m_busy = true;
    BuildVersionUrl(apiBase, query, version);
    connect(
        this, &CUpdateModule::versionText, this,
        [this](const QString& answer) {
            WriteUpdateLog(QStringLiteral("Server response check version msg:") + answer);
            bool available = !IsNoUpdateAnswer(answer);
            if (available && !DownloadUrlOf(answer).isValid()) {
                WriteUpdateLog(QStringLiteral("Update refused: the download URL is not http or https"));
                available = false;
            }
            if (!available) {
                WriteUpdateLog(QStringLiteral("Finish Update."));
                WriteUpdateLog(kSeparator);
            } else {
                // The raw answer is kept; DownloadAndRun trims and checks it again.
                m_strDownloadUrl = answer;
            }
            Q_EMIT versionChecked(available);
        },
        Qt::SingleShotConnection);
    QueryVersionText();
}

void CUpdateModule::BuildVersionUrl(const QString& apiBase, const QString& query, const QString& version)
{
    // One slash between base and path, however the base was configured.
    m_strVersionUrl = WithoutTrailingSlash(apiBase) + u'/' + query + version;
}

void CUpdateModule::QueryVersionText()
{
    UpdateTransfer* transfer = NewTransfer();
    connect(transfer, &UpdateTransfer::finished, this, [this, transfer] {
        // A failed request becomes an empty answer, which IsNoUpdateAnswer reads as no update.
        QByteArray bytes = transfer->Succeeded() ? transfer->Text() : QByteArray();
        // The answer is a text: it ends at its first zero byte.
        const qsizetype zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        Q_EMIT versionText(QString::fromLocal8Bit(bytes));
    });
    transfer->GetText(QUrl(m_strVersionUrl), m_settings.limits.maxAnswerBytes, QStringLiteral("answer"));
}

void CUpdateModule::DownloadAndRun(const QString& url)
{
    // Set here too, because DownloadAndRun can be called without CheckVersion.
    m_busy = true;
    WriteUpdateLog(QStringLiteral("ExcuUpdate,URL=") + url);
    m_programUrl = DownloadUrlOf(url);
    if (!m_programUrl.isValid())
        return Refuse(QStringLiteral("the download URL is not http or https"));
    // Without a key nothing could be verified, so nothing is fetched.
    if (m_settings.publicKeyBase64.isEmpty())
        return Refuse(QStringLiteral("no update key is built in"));
    // No lock means ClaimCache gave a reason, which becomes the refusal.
    if (!m_lock)
        return Refuse(m_strSkipReason);
    // Never through what another program may have put at the name meanwhile.
    if (const int error = m_cache.Create(m_strCacheFolder, QFileInfo(m_strCacheFile).fileName()))
        return Refuse(QStringLiteral("the cache file cannot be made afresh: ") + ErrorText(error));
    Q_EMIT downloadStarted();
    UpdateTransfer* transfer = NewTransfer();
    connect(transfer, &UpdateTransfer::progress, this, &CUpdateModule::progress);
    connect(transfer, &UpdateTransfer::finished, this, &CUpdateModule::OnProgramDownloaded);
    // The body is written into the descriptor of the file just created, not by reopening its path.
    transfer->GetFile(m_programUrl, m_cache.Descriptor());
}

void CUpdateModule::OnProgramDownloaded()
{
    // A failed download ends without a refusal line, only removing the partial file.
    if (!m_transfer->Succeeded()) {
        m_cache.Remove();
        return Finish();
    }
    WriteUpdateLog(QString::asprintf("Finish download,file size=%ld", long(m_transfer->TotalBytes())));
    WriteUpdateLog(QStringLiteral("Finish download,file md5=") +
                   QString::fromLatin1(m_cache.HashHex(QCryptographicHash::Md5)));

    // The statement sits beside the program: "<download URL>.sig".
    const QUrl statementUrl(m_programUrl.toString(QUrl::FullyEncoded) + QStringLiteral(".sig"));
    UpdateTransfer* transfer = NewTransfer();
    connect(transfer, &UpdateTransfer::finished, this, &CUpdateModule::OnStatementDownloaded);
    transfer->GetText(statementUrl, m_settings.limits.maxStatementBytes, QStringLiteral("update statement"));
}

void CUpdateModule::OnStatementDownloaded()
{
    if (!m_transfer->Succeeded())
        return Refuse(QStringLiteral("no update statement"));
    const QByteArray text = m_transfer->Text();
    // On success CheckProgram has already parsed the statement, so the reparse for the log line
    // below yields a version.
    const QString reason = CheckProgram(text);
    if (!reason.isEmpty())
        return Refuse(reason);
    WriteUpdateLog(QStringLiteral("Update statement verified,version=") +
                   ParseUpdateStatement(text)->version);
    // What proves the installed program came from a verified update: a later
    // start from elsewhere checks it again and runs that program at once.
    // Without it that start only downloads the update again.
    InstalledUpdate::KeepStatement(m_strTargetPath, text);
    // What starts is the very file that was checked, whatever its name names by now.
    const QString program = m_cache.PrepareToRun();
    if (program.isEmpty())
        return Refuse(QStringLiteral("the downloaded program cannot be made runnable"));
    // LaunchHandOver logs its own failure; here the cache file is removed and the check ends.
    if (!LaunchHandOver(program, m_strTargetPath)) {
        m_cache.Remove();
        Finish();
    }
}

QString CUpdateModule::CheckProgram(const QByteArray& statementText) const
{
    // The signature is verified before any field of the statement is used by the checks that
    // follow.
    if (m_settings.publicKeyBase64.isEmpty())
        return QStringLiteral("no update key is built in");
    if (statementText.isEmpty())
        return QStringLiteral("no update statement");
    const std::optional<UpdateStatement> statement = ParseUpdateStatement(statementText);
    if (!statement)
        return QStringLiteral("malformed update statement");
    if (!VerifyUpdateStatement(*statement, m_settings.publicKeyBase64))
        return QStringLiteral("bad signature on the update statement");
    const auto offered = *ParseVersionNumbers(statement->version);
    const QString running = GetOwnVersionText();
    const auto runningNumbers = ParseVersionNumbers(running);
    // The offer must be strictly newer than the running version: 2.0 offered to a running 2.0 is
    // refused, and so is any offer when the running version does not parse.
    if (!runningNumbers || CompareVersionNumbers(offered, *runningNumbers) <= 0)
        return QStringLiteral("version %1 is not newer than %2").arg(statement->version, running);
    // The hand-over replaces the data folder's copy: never with an older one.
    const QString installed = GetFileVersionText(m_strTargetPath);
    const auto installedNumbers = ParseVersionNumbers(installed);
    // Equal to the installed copy passes: offered 2.1 against an installed 2.2 is refused, but an
    // installed version that does not parse blocks nothing.
    if (installedNumbers && CompareVersionNumbers(offered, *installedNumbers) < 0)
        return QStringLiteral("version %1 is older than the installed %2").arg(statement->version, installed);
    const qint64 size = m_cache.Size();
    if (size != statement->size)
        return QStringLiteral("size %1 differs from the signed size %2").arg(size).arg(statement->size);
    if (m_cache.HashHex(QCryptographicHash::Sha256) != statement->sha256Hex)
        return QStringLiteral("SHA-256 differs from the signed one");
    // The version read from the downloaded file itself must match the signed one exactly.
    const QString fileVersion = GetFileVersionText(m_cache.Descriptor());
    if (fileVersion != statement->version)
        return QStringLiteral("program version %1 differs from the signed %2")
            .arg(fileVersion, statement->version);
    return QString();
}

bool CUpdateModule::LaunchHandOver(const QString& program, const QString& targetPath)
{
    // "-d <target>": the new program copies itself over the target and starts it.
    if (!QProcess::startDetached(program, {QStringLiteral("-d"), targetPath})) {
        WriteUpdateLog(QStringLiteral("Update failure: the downloaded program did not start"));
        return false;
    }
    // Cleared before exiting so the destructor abandons nothing; without exitProcess the module
    // simply stays idle and emits no finished().
    m_busy = false;
    if (m_settings.exitProcess)
        m_settings.exitProcess();
    return true;
}

void CUpdateModule::Cancel()
{
    // Outside a check, Cancel does nothing.
    if (!m_busy)
        return;
    if (m_transfer)
        m_transfer->Abort();
    WriteUpdateLog(QStringLiteral("Update cancelled by the player"));
    m_cache.Remove();
    Finish();
}

void CUpdateModule::Refuse(const QString& reason)
{
    WriteUpdateLog(QStringLiteral("Update refused: ") + reason);
    m_cache.Remove();
    Finish();
}

void CUpdateModule::Finish()
{
    // The single exit of a check that did not hand over; m_busy is already false when listeners of
    // finished() run.
    m_busy = false;
    Q_EMIT finished();
}
