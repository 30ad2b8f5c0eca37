// The version answer comes from a server; whatever it says, only an http(s)
// address with a host may become a download.
#include "update/CUpdateModule.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString answer = QString::fromLocal8Bit(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool noUpdate = IsNoUpdateAnswer(answer);
    if (answer.size() <= 5 && !noUpdate)
        std::abort();
    const QUrl url = DownloadUrlOf(answer);
    if (url.isValid()) {
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
            std::abort();
        if (url.host().isEmpty())
            std::abort();
    }
    return 0;
}
