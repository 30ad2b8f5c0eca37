// velquin-sign-update: writes the signed update statement of a program.
//
//   velquin-sign-update --key KEY.pem PROGRAM [--out FILE]
//
// KEY.pem is an Ed25519 private key in PKCS#8 PEM. The statement names the
// version of PROGRAM's .fileversion section, its size and its SHA-256, and goes
// to FILE (default PROGRAM.sig), written whole or not at all.

#include "UpdateSigner.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {
int Usage()
{
    std::fprintf(stderr, "usage: velquin-sign-update --key KEY.pem PROGRAM [--out FILE]\n");
    return 2;
}

int Fail(const QString& message)
{
    std::fprintf(stderr, "velquin-sign-update: %s\n", qPrintable(message));
    return 1;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString keyPath;
    QString program;
    QString out;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--key") && i + 1 < args.size())
            keyPath = args[++i];
        else if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else if (!args[i].startsWith(u'-') && program.isEmpty())
            program = args[i];
        else
            return Usage();
    }
    if (keyPath.isEmpty() || program.isEmpty())
        return Usage();
    if (out.isEmpty())
        out = program + QStringLiteral(".sig");

    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return Fail(keyPath + QStringLiteral(": ") + keyFile.errorString());
    QString error;
    const QByteArray statement = UpdateSigner::StatementForProgram(program, keyFile.readAll(), error);
    if (statement.isEmpty())
        return Fail(error);

    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(statement) != statement.size() || !file.commit())
        return Fail(out + QStringLiteral(": ") + file.errorString());
    return 0;
}
