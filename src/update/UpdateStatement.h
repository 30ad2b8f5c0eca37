#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The signed statement that travels beside a downloaded program as "<url>.sig":
//
//   version=1.0.1.0
//   size=<bytes>
//   sha256=<64 lower-case hex digits>
//   signature=<base64 of the Ed25519 signature over the first three lines>
//
// Nothing in a statement is trusted before VerifyUpdateStatement said yes.
struct UpdateStatement
{
    QString version;
    qint64 size = 0;
    QByteArray sha256Hex;
    QByteArray signature;  // raw 64 bytes
    QByteArray signedText; // the first three lines, each with its "\n"
};

// Parses the exact four-line form; a final line break after the signature is
// allowed, anything else (other keys, order, blanks, CR, bad values, a size
// with leading zeros) is not.
std::optional<UpdateStatement> ParseUpdateStatement(const QByteArray& text);

// The three signed lines for a version, size and digest.
QByteArray UpdateStatementSignedText(const QString& version, qint64 size, const QByteArray& sha256Hex);

// True when `signature` is a valid Ed25519 signature of `message` under the
// public key given as base64 of its 32 raw bytes. A malformed key is false.
bool VerifyEd25519(const QByteArray& publicKeyBase64, const QByteArray& message, const QByteArray& signature);

bool VerifyUpdateStatement(const UpdateStatement& statement, const QByteArray& publicKeyBase64);

// "1.0.1.0" as its numbers; nullopt unless it is 1 to 8 dot-separated groups of
// 1 to 9 digits.
std::optional<QList<quint32>> ParseVersionNumbers(const QString& text);

// Compares two parsed versions number by number, missing numbers counting as 0:
// negative, zero or positive as `a` is older, equal or newer than `b`.
int CompareVersionNumbers(const QList<quint32>& a, const QList<quint32>& b);
