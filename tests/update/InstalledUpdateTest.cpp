// The data folder's program that a later start may run in its place: only a
// newer one whose kept statement still verifies and matches it.
#include "update/InstalledUpdate.h"
#include "TestEnvironment.h"
#include "TestKey.h"
#include "UpdateSigner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <functional>
#include <gtest/gtest.h>

namespace {
// The key is generated once per process and shared by every case, so statements signed here verify
// against its public half.
const TestKey& Key()
{
    static const TestKey key = TestKey::Generate();
    return key;
}

// Signs the version, the byte size and the lowercase hex SHA-256 of `program`, so changing any one
// of them makes a statement the program does not match.
QByteArray Statement(const QByteArray& program, const QString& version,
                     const QByteArray& pem = Key().privatePem)
{
    const QByteArray sha256 = QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex();
    return UpdateSigner::MakeStatement(version, program.size(), sha256, pem);
}

// A data folder's program and, unless empty, the statement kept beside it.
struct Installed
{
    QByteArray program;
    QByteArray statement;
};

class InstalledUpdateTest : public ::testing::Test
{
protected:
    // Removes and recreates the folder first, so no case sees the program or statement of the case
    // before it. An empty statement is not kept at all, which gives the "no statement kept" case.
    QString Install(const Installed& installed)
    {
        const QString folder = TestEnvironment::Home() + QStringLiteral("/VELT");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/velquin");
        TestEnvironment::WriteFile(path, installed.program);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!installed.statement.isEmpty()) {
            EXPECT_TRUE(InstalledUpdate::KeepStatement(path, installed.statement));
        }
        return path;
    }
};
} // namespace

TEST_F(InstalledUpdateTest, OnlyANewerProgramWithItsVerifiedStatementTakesOver)
{
    const QByteArray program = TestEnvironment::ReadFile(QStringLiteral(FAKE_PROGRAM));
    ASSERT_FALSE(program.isEmpty());
    const QByteArray statement = Statement(program, QStringLiteral("1.0.1.0"));
    QByteArray changed = program;
    // Flipping the lowest bit of the middle byte keeps the size and changes the SHA-256, so only
    // the hash check can catch it.
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 1);
    QByteArray badSignature = statement;
    // "signature=" is 10 characters, so +20 lands on the 11th character of the signature's value.
    // Swapping 'A' and 'B' changes that character in every case, even when it was already 'A'.
    const qsizetype at = badSignature.indexOf("signature=") + 20;
    badSignature[at] = badSignature[at] == 'A' ? 'B' : 'A';

    struct Case
    {
        const char* name;
        Installed installed;
        QString ownVersion;
        bool newer;
        QString refusal; // empty: it takes over
        // Every case verifies against the shared test key unless it gives its own; "no key built
        // in" passes an empty QByteArray.
        QByteArray key = Key().publicBase64;
    };
    const Case cases[] = {
        {"verified and newer", {program, statement}, "1.0.0.9", true, ""},
        {"no statement kept", {program, {}}, "1.0.0.9", true, "no update statement beside it"},
        {"statement not in its form",
         {program, "version=1.0.1.0\n"},
         "1.0.0.9",
         true,
         "malformed update statement"},
        {"bad signature", {program, badSignature}, "1.0.0.9", true, "bad signature on the update statement"},
        {"signed by another key",
         {program, Statement(program, "1.0.1.0", TestKey::Generate().privatePem)},
         "1.0.0.9",
         true,
         "bad signature on the update statement"},
        {"no key built in", {program, statement}, "1.0.0.9", true, "no update key is built in", QByteArray()},
        {"program changed after the update",
         {changed, statement},
         "1.0.0.9",
         true,
         "SHA-256 differs from the signed one"},
        {"statement of another program",
         {program, Statement(program + "x", "1.0.1.0")},
         "1.0.0.9",
         true,
         QStringLiteral("size %1 differs from the signed size %2")
             .arg(program.size())
             .arg(program.size() + 1)},
        {"signed as another version",
         {program, Statement(program, "1.0.2.0")},
         "1.0.0.9",
         true,
         "program version 1.0.1.0 differs from the signed 1.0.2.0"},
        {"as old as the running program",
         {program, statement},
         "1.0.1.0",
         false,
         "version 1.0.1.0 is not newer than 1.0.1.0"},
        {"older than the running program",
         {program, statement},
         "1.0.2.0",
         false,
         "version 1.0.1.0 is not newer than 1.0.2.0"},
        {"no version to read",
         {"#!/bin/sh\n", statement},
         "1.0.0.9",
         false,
         "version None VerSion Supprot is not newer than 1.0.0.9"},
    };
    // Each case installs its own program and statement into a fresh folder before the check is
    // built.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Install(c.installed);
        // `c.ownVersion` stands for the version of the running program, which the installed
        // program must exceed.
        const InstalledUpdate update(path, c.ownVersion, c.key);
        EXPECT_EQ(update.IsNewer(), c.newer);
        EXPECT_EQ(update.Refusal().toStdString(), c.refusal.toStdString());
    }

    // A path inside a folder that was never made: nothing to read at all.
    const InstalledUpdate missing(TestEnvironment::Home() + QStringLiteral("/none/velquin"), "1.0.0.9",
                                  Key().publicBase64);
    EXPECT_FALSE(missing.IsNewer());
    EXPECT_EQ(missing.Refusal().toStdString(), "no program");
}
