// The update statement comes from a server before anything vouches for it.
#include "update/UpdateStatement.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The demo key: a signature under it is out of reach for random input.
    static const QByteArray key = QByteArrayLiteral("qtCucXLPn9AbHfialudfnWSXCTCYb6ORQX4dqOL7AGs=");
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<UpdateStatement> statement = ParseUpdateStatement(text);
    if (!statement)
        return 0;
    // What is verified is exactly what was parsed.
    if (statement->signedText !=
            UpdateStatementSignedText(statement->version, statement->size, statement->sha256Hex) ||
        !text.startsWith(statement->signedText))
        std::abort();
    if (statement->size < 0 || statement->signature.size() != 64 || statement->sha256Hex.size() != 64)
        std::abort();
    if (!ParseVersionNumbers(statement->version))
        std::abort();
    VerifyUpdateStatement(*statement, key);
    return 0;
}
