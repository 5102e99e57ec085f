#include "service/JobEncoder.h"

#include "service/GzipWriter.h"
#include "service/JobWriter.h"

#include <QCryptographicHash>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// BLAKE2b-256: as strong as SHA-256, five times as fast here.
constexpr QCryptographicHash::Algorithm hashAlgorithm = QCryptographicHash::Blake2b_256;

// Runs the jobs given to it one after the other, in their order, on a thread of its own.
class Stage
{
public:
    Stage()
        : m_thread([this] { run(); })
    {
    }
    ~Stage()
    {
        post({});
        m_thread.join();
    }
    Stage(const Stage &) = delete;
    Stage &operator=(const Stage &) = delete;

    // An empty job ends the thread.
    void post(std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> hold(m_mutex);
                m_wake.wait(hold, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            if (!job)
                return;
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::thread m_thread; // last: it starts once the rest is there
};

} // namespace

// Each stage's data is touched only by its own thread until its promise is kept.
struct JobEncoder::Stages
{
    // The text stage: bytes and their hash.
    QByteArray text;
    QCryptographicHash textHash{hashAlgorithm};
    std::promise<void> textDone;
    std::shared_future<void> textReady = textDone.get_future().share();
    bool textAsked = false;

    // The gzip stage, made on its own thread.
    std::optional<GzipWriter> gzipWriter;
    QByteArray gzip;
    std::promise<void> gzipDone;
    std::shared_future<void> gzipReady = gzipDone.get_future().share();

    // Last: the threads go first, while the data they use is still there.
    Stage gzipStage;
    Stage textStage;
};

JobEncoder::JobEncoder()
    : m_stages(std::make_unique<Stages>())
{
    Stages *s = m_stages.get();
    s->gzipStage.post([s] { s->gzipWriter.emplace(); });
}

JobEncoder::~JobEncoder()
{
    // Asked for or not, the stages end before their data goes.
    text();
    gzip();
}

void JobEncoder::add(QString piece)
{
    Stages *s = m_stages.get();
    if (s->textAsked || piece.isEmpty())
        return;
    s->textStage.post([s, piece = std::move(piece)] {
        const QByteArray bytes = JobWriter::toBytes(piece);
        s->text.append(bytes);
        s->textHash.addData(bytes);
        s->gzipStage.post([s, bytes] { s->gzipWriter->write(bytes); });
    });
}

QByteArray JobEncoder::text()
{
    Stages *s = m_stages.get();
    if (!s->textAsked) {
        s->textAsked = true;
        s->textStage.post([s] {
            // Posted before the text is declared done, so gzip() always has its end.
            s->gzipStage.post([s] {
                s->gzip = s->gzipWriter->finish();
                s->gzipWriter.reset();
                s->gzipDone.set_value();
            });
            s->textDone.set_value();
        });
    }
    s->textReady.wait();
    return s->text;
}

QByteArray JobEncoder::textHash()
{
    text();
    return m_stages->textHash.result();
}

QByteArray JobEncoder::gzip()
{
    text();
    m_stages->gzipReady.wait();
    return m_stages->gzip;
}

QByteArray JobEncoder::gzipHash()
{
    return hash(gzip());
}

QByteArray JobEncoder::hash(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, hashAlgorithm);
}
