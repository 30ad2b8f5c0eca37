/*
 * Builds the signed update statement of a program file. StatementForProgram opens the file,
 * streams it through SHA-256, reads its version text and rejects it when ParseVersionNumbers
 * fails, then hands version, size and hash to MakeStatement. MakeStatement gets the text to sign
 * from UpdateStatementSignedText, signs those exact bytes with SignEd25519 and appends one base64
 * "signature=" line. Every step reports failure as an empty QByteArray, and only
 * StatementForProgram turns that into an error text.
 */
#include "UpdateSigner.h"

#include "app/FileUtils.h"
#include "update/UpdateStatement.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace UpdateSigner {
QByteArray SignEd25519(const QByteArray& privateKeyPem, const QByteArray& message)
{
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(privateKeyPem.constData(), int(privateKeyPem.size())), &BIO_free);
    if (!bio)
        return QByteArray();
    // With no password callback, a key file that needs a passphrase fails here and yields an empty
    // result.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return QByteArray();
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest argument stays null and the message is
    // signed in one EVP_DigestSign call.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return QByteArray();
    // An Ed25519 signature is 64 bytes. The buffer starts at that size, and `length` passes the
    // capacity in and the written length back out.
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size())) != 1)
        return QByteArray();
    signature.truncate(qsizetype(length));
    return signature;
}

QByteArray MakeStatement(const QString& version, qint64 size, const QByteArray& sha256Hex,
                         const QByteArray& privateKeyPem)
{
    const QByteArray text = UpdateStatementSignedText(version, size, sha256Hex);
    const QByteArray signature = SignEd25519(privateKeyPem, text);
    if (signature.isEmpty())
        return QByteArray();
    // The signature covers `text` byte for byte, so `text` must appear unchanged in front of the
    // signature line.
    return text + "signature=" + signature.toBase64() + '\n';
}

QByteArray StatementForProgram(const QString& programPath, const QByteArray& privateKeyPem, QString& error)
{
    QFile program(programPath);
    if (!program.open(QIODevice::ReadOnly)) {
        error = programPath + QStringLiteral(": ") + program.errorString();
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole open device in pieces, so the file is never loaded into memory at
    // once.
    if (!hash.addData(&program)) {
        error = programPath + QStringLiteral(": cannot be read");
        return QByteArray();
    }
    const QString version = GetFileVersionText(programPath);
    if (!ParseVersionNumbers(version)) {
        error = programPath + QStringLiteral(": no usable version in its .fileversion section");
        return QByteArray();
    }
    const QByteArray statement = MakeStatement(version, program.size(), hash.result().toHex(), privateKeyPem);
    // Every failure inside MakeStatement ends up here, including an empty result from SignEd25519
    // for reasons other than the key type.
    if (statement.isEmpty())
        error = QStringLiteral("the key is not a usable Ed25519 private key (PKCS#8 PEM)");
    return statement;
}
} // namespace UpdateSigner
