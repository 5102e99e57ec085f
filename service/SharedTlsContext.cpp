#include "service/SharedTlsContext.h"

#include <QSslConfiguration>
#include <QSslSocket>

// Qt hands a context from one socket to the next only through its private API (its HTTP
// connections share theirs this way); this file is the one place that uses it.
#include <QtNetwork/private/qsslsocket_p.h>

#include <memory>

namespace SharedTlsContext {

namespace {

struct Shared
{
    std::shared_ptr<QSslContext> context;
    QSslConfiguration configuration; // the default configuration it was built from
    int built = 0;
};

Shared &shared()
{
    static Shared instance;
    return instance;
}

} // namespace

void prepare(QSslSocket &socket)
{
    Shared &s = shared();
    // A socket starts from the default configuration: the context fits while that is the one it
    // was built from (the same shared data, or equal).
    if (s.context && s.configuration == QSslConfiguration::defaultConfiguration())
        QSslSocketPrivate::checkSettingSslContext(&socket, s.context);
}

void keep(QSslSocket &socket)
{
    Shared &s = shared();
    std::shared_ptr<QSslContext> context = QSslSocketPrivate::sslContext(&socket);
    if (!context || context == s.context)
        return;
    ++s.built;
    s.context = std::move(context);
    s.configuration = QSslConfiguration::defaultConfiguration();
}

int built()
{
    return shared().built;
}

} // namespace SharedTlsContext
