#pragma once

class QSslSocket;

// The TLS context the sender's connections share: its certificate store, built from every
// trusted CA certificate, costs a third of a short request when each connection builds its own.
// The first connection builds it from the default TLS configuration; the later ones take it
// over as long as that configuration stays the same (a change, such as the start-up step adding
// certificates, has the next connection build a new one). Verification is the connection's own
// as before: the context only holds whom it trusts.
namespace SharedTlsContext {

// Before the socket connects (each attempt): hands it the context built for the default
// configuration, if there is one.
void prepare(QSslSocket &socket);
// After the socket's handshake, whichever way it went: a context the socket built itself is
// kept for the next ones.
void keep(QSslSocket &socket);
// How many contexts the connections have built since the program started.
int built();

} // namespace SharedTlsContext
