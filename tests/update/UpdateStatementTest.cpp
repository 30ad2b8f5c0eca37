/*
 * Checks the signed update statement. UpdateSigner::MakeStatement writes the text from a version,
 * size, digest and private PEM key. ParseUpdateStatement accepts only the exact four-line form.
 * VerifyUpdateStatement checks the signature against a base64 public key. Further tests cover
 * dotted version parsing and comparison, which answers mean no update, and which download
 * addresses are accepted. The demo test ties the demo platform's PEM to the public key in the
 * build script, so the two must change together.
 */
#include "update/UpdateStatement.h"
#include "TestKey.h"
#include "UpdateSigner.h"
#include "update/CUpdateModule.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Sixty-four lowercase hex characters, the length of a SHA-256 digest in hex; the parser refuses
// 63 characters or uppercase.
const QByteArray kSha(64, 'a');

QByteArray DemoKeyPem()
{
    QFile file(QStringLiteral(VELQUIN_SOURCE_DIR "/tools/demo-platform/update-demo-key.pem"));
    // An unreadable file yields an empty key rather than an error, so the test using it fails at
    // its parse or verify check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(UpdateStatementTest, SignedStatementVerifiesOnlyUnderItsKey)
{
    const TestKey key = TestKey::Generate();
    const TestKey other = TestKey::Generate();
    const QByteArray text = UpdateSigner::MakeStatement("1.0.1.0", 1234, kSha, key.privatePem);
    ASSERT_FALSE(text.isEmpty());
    const auto statement = ParseUpdateStatement(text);
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->version, "1.0.1.0");
    EXPECT_EQ(statement->size, 1234);
    EXPECT_EQ(statement->sha256Hex, kSha);
    EXPECT_TRUE(VerifyUpdateStatement(*statement, key.publicBase64));
    EXPECT_FALSE(VerifyUpdateStatement(*statement, other.publicBase64));
    // An empty key, a non-base64 key and a key cut to its first 20 characters must all be refused.
    EXPECT_FALSE(VerifyUpdateStatement(*statement, ""));
    EXPECT_FALSE(VerifyUpdateStatement(*statement, "not base64!"));
    EXPECT_FALSE(VerifyUpdateStatement(*statement, key.publicBase64.left(20)));

    // Any change to a signed line breaks the signature.
    for (const auto& [from, to] : {std::pair{"1.0.1.0", "1.0.2.0"}, {"1234", "1235"}, {"aaaa", "aaab"}}) {
        // QByteArray::replace changes every occurrence, so "aaaa" turns the digest into sixteen
        // "aaab" groups: still 64 lowercase hex characters, so the text parses and only the
        // signature check can catch it.
        QByteArray changed = text;
        changed.replace(from, to);
        const auto parsed = ParseUpdateStatement(changed);
        ASSERT_TRUE(parsed) << from;
        EXPECT_FALSE(VerifyUpdateStatement(*parsed, key.publicBase64)) << from;
    }
}

TEST(UpdateStatementTest, DemoKeyMatchesTheKeyTheDemoBuildTrusts)
{
    // scripts/build compiles this public key in; the demo platform signs with the PEM.
    const QByteArray text = UpdateSigner::MakeStatement("1.0.1.0", 1, kSha, DemoKeyPem());
    const auto statement = ParseUpdateStatement(text);
    ASSERT_TRUE(statement);
    QFile build(QStringLiteral(VELQUIN_SOURCE_DIR "/scripts/build"));
    ASSERT_TRUE(build.open(QIODevice::ReadOnly));
    const QByteArray script = build.readAll();
    // The key starts right after demo_update_key=" (17 characters with the quote) and runs to the
    // next double quote.
    const qsizetype start = script.indexOf("demo_update_key=\"") + 17;
    const QByteArray demoKey = script.mid(start, script.indexOf('"', start) - start);
    EXPECT_TRUE(VerifyUpdateStatement(*statement, demoKey));
}

TEST(UpdateStatementTest, OnlyTheExactFourLineFormParses)
{
    const TestKey key = TestKey::Generate();
    const QByteArray good = UpdateSigner::MakeStatement("1.0.1.0", 10, kSha, key.privatePem);
    // The signature line through the end of the text, reused to build the wrong-order and
    // extra-line variants.
    const QByteArray signature = good.mid(good.indexOf("signature="));
    const QByteArray head = "version=1.0.1.0\nsize=10\nsha256=" + kSha + "\n";
    EXPECT_TRUE(ParseUpdateStatement(good));
    EXPECT_TRUE(ParseUpdateStatement(good.chopped(1))); // no final line break

    // Each entry breaks one rule: all four lines in order, LF endings only, no extra or blank
    // trailing line, a digits-and-dots version, a plain decimal size (no sign, exponent, leading
    // zero or overflow), a lowercase 64-character digest, and a base64 signature of the right
    // length.
    const QByteArray bad[] = {
        "",
        head,
        head + signature + "extra=1\n",
        good + "\n",
        QByteArray(good).replace("\n", "\r\n"),
        "size=10\nversion=1.0.1.0\nsha256=" + kSha + "\n" + signature,
        QByteArray(good).replace("version=1.0.1.0", "version=1.0.x.0"),
        QByteArray(good).replace("version=1.0.1.0", "version="),
        QByteArray(good).replace("version=1.0.1.0", "version = 1.0.1.0"),
        QByteArray(good).replace("size=10", "size=-10"),
        QByteArray(good).replace("size=10", "size=1e3"),
        QByteArray(good).replace("size=10", "size=010"),
        QByteArray(good).replace("size=10", "size=9999999999999999999"),
        QByteArray(good).replace(kSha, QByteArray(64, 'A')),
        QByteArray(good).replace(kSha, QByteArray(63, 'a')),
        head + "signature=" + QByteArray(63, 'x').toBase64() + "\n",
        head + "signature=@@@@\n",
    };
    for (const QByteArray& text : bad)
        EXPECT_FALSE(ParseUpdateStatement(text)) << text.toStdString();
}

TEST(UpdateStatementTest, VersionsCompareNumberByNumber)
{
    struct Case
    {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"1.0.1.0", "1.0.0.9", 1},  {"1.0.0.10", "1.0.0.9", 1}, {"1.0.0.9", "1.0.0.9", 0},
        {"1.0.0.8", "1.0.0.9", -1}, {"1.0", "1.0.0.0", 0},      {"2", "1.9.9.9", 1},
    };
    for (const Case& c : cases) {
        const auto a = ParseVersionNumbers(c.a);
        const auto b = ParseVersionNumbers(c.b);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(CompareVersionNumbers(*a, *b), c.order) << c.a << " " << c.b;
    }
    // Empty parts, a leading letter, nine parts and a ten-digit single part are all refused.
    for (const char* bad :
         {"", "1..0", "1.0.", "v1.0", "None VerSion Supprot", "1.2.3.4.5.6.7.8.9", "1234567890"})
        EXPECT_FALSE(ParseVersionNumbers(bad)) << bad;
}

TEST(UpdateStatementTest, AnswerGrammar)
{
    struct Case
    {
        QString answer;
        bool noUpdate;
    };
    // An empty answer, zero, or a negative number at the start (even after spaces or with leading
    // zeros) means no update, and so does a bare "http:". "-0", a positive number, letters after
    // the minus and a full address do not.
    const Case cases[] = {
        {"", true},         {"0", true},           {"-1", true},
        {"http:", true},    {"-12345", true},      {"  -7 http://x", true},
        {"-000001", true},  {"123456", false},     {"-0 http://x", false},
        {"-abcdef", false}, {"http://x/p", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNoUpdateAnswer(c.answer), c.noUpdate) << c.answer.toStdString();

    // A trailing CR LF is dropped and the scheme is lowercased; only http and https with a host
    // give a valid URL.
    EXPECT_EQ(DownloadUrlOf("http://h/p\r\n"), QUrl("http://h/p"));
    EXPECT_EQ(DownloadUrlOf("HTTPS://h/p"), QUrl("https://h/p"));
    for (const QString bad :
         {"123456", "ftp://h/p", "file:///etc/passwd", "http:///p", "javascript:alert(1)"})
        EXPECT_FALSE(DownloadUrlOf(bad).isValid()) << bad.toStdString();
}
