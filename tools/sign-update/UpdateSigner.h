#pragma once

#include <QByteArray>
#include <QString>

// Makes the signed statement that the update checks beside a program:
// "version=", "size=", "sha256=" and "signature=" lines.
namespace UpdateSigner {
// Ed25519 signature of `message` with a PKCS#8 PEM private key; empty when the
// key is not an Ed25519 key or signing fails.
QByteArray SignEd25519(const QByteArray& privateKeyPem, const QByteArray& message);

// The whole four-line statement; empty when signing fails.
QByteArray MakeStatement(const QString& version, qint64 size, const QByteArray& sha256Hex,
                         const QByteArray& privateKeyPem);

// The statement for a program file: its size, SHA-256 and the version text of
// its ".fileversion" section. Empty, with `error` set, on failure.
QByteArray StatementForProgram(const QString& programPath, const QByteArray& privateKeyPem, QString& error);
} // namespace UpdateSigner
