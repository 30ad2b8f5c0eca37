/*
 * Makes a throwaway Ed25519 key with OpenSSL: the private half as PEM text and the public half as
 * Base64 of its raw bytes. If generation or PEM writing fails, both fields stay empty.
 */
#include "TestKey.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

TestKey TestKey::Generate()
{
    TestKey key;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!pkey || !bio ||
        PEM_write_bio_PrivateKey(bio.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return key;
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    key.privatePem = QByteArray(data, length);
    // A raw Ed25519 public key is 32 bytes.
    unsigned char raw[32];
    size_t rawLength = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(pkey.get(), raw, &rawLength) == 1)
        key.publicBase64 = QByteArray(reinterpret_cast<const char*>(raw), qsizetype(rawLength)).toBase64();
    return key;
}
