#pragma once

#include <QByteArray>

// A fresh Ed25519 key pair for signing test updates.
struct TestKey
{
    QByteArray privatePem;
    QByteArray publicBase64;

    static TestKey Generate();
};
