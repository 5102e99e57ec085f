#include "tests/support/TlsContextCount.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <atomic>

namespace FramorTest {

namespace {

std::atomic<int> clientContexts{0};

// OpenSSL calls this for every new context once an index of its ex-data is registered; the
// network managers build theirs on their own threads.
void contextMade(void *parent, void *, CRYPTO_EX_DATA *, int, long, void *)
{
    const auto *context = static_cast<const SSL_CTX *>(parent);
    // The in-process server builds its own too: those are not counted.
    if (SSL_CTX_get_ssl_method(context) == TLS_client_method())
        ++clientContexts;
}

} // namespace

int clientTlsContextsBuilt()
{
    static const int index = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr,
                                                     contextMade, nullptr, nullptr);
    return index >= 0 ? clientContexts.load() : -1;
}

} // namespace FramorTest
