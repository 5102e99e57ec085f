#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>

class QTcpServer;
class QTimer;

namespace FramorTest {

// A TCP proxy on loopback, on a thread of its own, in front of a server (the in-process job
// server): a slow or dead uplink. What the client sends is taken from it at most at the upload
// rate, and the proxy's own buffers are kept small, so the client's system sees the link as
// slow rather than a fast one that fills up; replies come back at once. Its settings apply to
// the connections that follow and may be changed from any thread.
class ThrottlingProxy : public QObject
{
public:
    explicit ThrottlingProxy(quint16 target);
    ~ThrottlingProxy() override;
    ThrottlingProxy(const ThrottlingProxy &) = delete;
    ThrottlingProxy &operator=(const ThrottlingProxy &) = delete;

    quint16 port() const { return m_port; }
    // "localhost:<port>", what sessionHost is set to for a client that goes through it.
    QString hostText() const;

    // Bytes a second from the client to the server; 0 takes them as fast as they come.
    void setUploadRate(int bytesPerSecond) { m_rate = bytesPerSecond; }
    // A buffer on the way, as a router's in front of a slow line: everything the client sends is
    // taken at once, so that it has all left the client's computer, and passed on at the upload
    // rate, the connections in turn on the one line. What a connection sent before its client
    // closed it is still passed on whole, and the server's side stays until the server closes.
    void setBuffering(bool buffering) { m_buffering = buffering; }
    // After this many bytes of one connection nothing more is taken from the client: the link
    // stalls. Negative: never.
    void setStallAfter(qint64 bytes) { m_stallAfter = bytes; }
    // The connections `first` to `first + count - 1` (the first is 1) are accepted and held
    // without a byte passed on, as by a server that accepts and never answers.
    void holdConnections(int first, int count);

    // Connections accepted so far.
    int connections() const { return m_connections; }
    // The most bytes one connection has passed on to the server.
    qint64 mostForwarded() const { return m_mostForwarded; }

private:
    struct Link;

    void start();
    void accept();
    void pump();
    // The buffering line: the rate shared, the oldest connection's bytes first.
    void pumpBuffered(double seconds);
    void forward(Link *link, qint64 bytes);

    QThread m_thread;
    QTcpServer *m_listener = nullptr;
    QTimer *m_pump = nullptr;
    QList<Link *> m_links;
    QElapsedTimer m_clock;
    quint16 m_target;
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_rate{0};
    std::atomic<bool> m_buffering{false};
    double m_lineAllowance = 0;
    std::atomic<qint64> m_stallAfter{-1};
    std::atomic<int> m_holdFirst{0};
    std::atomic<int> m_holdCount{0};
    std::atomic<int> m_connections{0};
    std::atomic<qint64> m_mostForwarded{0};
};

} // namespace FramorTest
