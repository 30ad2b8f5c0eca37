/*
 * Parses and verifies the four-line update statement, and parses and compares dotted version
 * numbers. ParseUpdateStatement accepts exactly one spelling of each field and keeps the first
 * three lines, each with its line break, as the signed text. VerifyUpdateStatement therefore
 * checks the signature over the same bytes the fields were read from. Verification uses OpenSSL's
 * one-shot Ed25519 EVP_DigestVerify with a raw public key. The version helpers serve both the
 * statement, which must carry a parsable version, and InstalledUpdate's comparison.
 */
#include "update/UpdateStatement.h"

#include <openssl/evp.h>

#include <memory>

namespace {
constexpr int kEd25519KeyBytes = 32;
constexpr int kEd25519SignatureBytes = 64;
constexpr int kMaxSizeDigits = 18; // below 2^63, so the value never overflows

bool IsDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// An empty text passes here; the only caller checks for 64 characters first.
bool IsLowerHex(QByteArrayView text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The value of "key=value" when the line has exactly that key.
std::optional<QByteArray> ValueOf(const QByteArray& line, QByteArrayView key)
{
    // The length test keeps at() from reading past a bare key, and the '=' test stops a longer
    // key, such as versions=, from matching. An empty value after '=' is still returned, and the
    // field checks refuse it.
    if (!line.startsWith(key) || line.size() <= key.size() || line.at(key.size()) != '=')
        return std::nullopt;
    return line.mid(key.size() + 1);
}
} // namespace

std::optional<UpdateStatement> ParseUpdateStatement(const QByteArray& text)
{
    QByteArray body = text;
    // Only one final line break is dropped; a second leaves an empty fifth line, and the count
    // check fails.
    if (body.endsWith('\n'))
        body.chop(1);
    const QList<QByteArray> lines = body.split('\n');
    if (lines.size() != 4)
        return std::nullopt;
    const auto version = ValueOf(lines[0], "version");
    const auto size = ValueOf(lines[1], "size");
    const auto sha256 = ValueOf(lines[2], "sha256");
    const auto signature = ValueOf(lines[3], "signature");
    if (!version || !size || !sha256 || !signature)
        return std::nullopt;

    UpdateStatement statement;
    // fromLatin1 maps each byte to one character, so ParseVersionNumbers then refuses any byte
    // that is not a digit or a dot.
    statement.version = QString::fromLatin1(*version);
    if (!ParseVersionNumbers(statement.version))
        return std::nullopt;
    // One spelling per number: the signed text says exactly what is checked.
    if (!IsDigits(*size) || size->size() > kMaxSizeDigits || (size->size() > 1 && size->startsWith('0')))
        return std::nullopt;
    // At most 18 digits, so toLongLong cannot overflow; an empty size and "007" were refused,
    // while "0" is accepted.
    statement.size = size->toLongLong();
    if (sha256->size() != 64 || !IsLowerHex(*sha256))
        return std::nullopt;
    statement.sha256Hex = *sha256;
    // AbortOnBase64DecodingErrors makes any stray character fail the decoding instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(*signature, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kEd25519SignatureBytes)
        return std::nullopt;
    statement.signature = decoded.decoded;
    // Rebuilt from the raw lines, not the parsed fields, so the signature covers exactly the bytes
    // received.
    statement.signedText = lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n';
    return statement;
}

QByteArray UpdateStatementSignedText(const QString& version, qint64 size, const QByteArray& sha256Hex)
{
    // Produces the bytes that signedText holds for a statement written with this spelling; the
    // size is printed without leading zeros, matching what the parser accepts.
    return "version=" + version.toLatin1() + "\nsize=" + QByteArray::number(size) + "\nsha256=" + sha256Hex +
           '\n';
}

bool VerifyEd25519(const QByteArray& publicKeyBase64, const QByteArray& message, const QByteArray& signature)
{
    const auto key = QByteArray::fromBase64Encoding(publicKeyBase64, QByteArray::AbortOnBase64DecodingErrors);
    // Key and signature lengths are checked before OpenSSL sees them; a key that is not strict
    // base64 of 32 bytes gives false.
    if (!key || key.decoded.size() != kEd25519KeyBytes || signature.size() != kEd25519SignatureBytes)
        return false;
    // The unique_ptr deleters free the key and the context on every return path.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key.decoded.constData()),
                                    size_t(key.decoded.size())),
        &EVP_PKEY_free);
    if (!pkey)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest type is null and the whole message goes to
    // one EVP_DigestVerify call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}

bool VerifyUpdateStatement(const UpdateStatement& statement, const QByteArray& publicKeyBase64)
{
    return VerifyEd25519(publicKeyBase64, statement.signedText, statement.signature);
}

std::optional<QList<quint32>> ParseVersionNumbers(const QString& text)
{
    // An empty text splits into one empty group and is refused, as "1..2" is.
    const QStringList groups = text.split(u'.');
    if (groups.size() > 8)
        return std::nullopt;
    QList<quint32> numbers;
    for (const QString& group : groups) {
        // Nine digits at most keeps each group below 10^9, within quint32, so toUInt cannot
        // overflow.
        if (group.isEmpty() || group.size() > 9)
            return std::nullopt;
        for (const QChar c : group) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        numbers.append(group.toUInt());
    }
    return numbers;
}

int CompareVersionNumbers(const QList<quint32>& a, const QList<quint32>& b)
{
    // The shorter list is padded with zeros, so 1.0 equals 1.0.0, and 1.0.1 is newer than 1.0
    // because 1 beats 0 in the third place.
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const quint32 x = i < a.size() ? a[i] : 0;
        const quint32 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
