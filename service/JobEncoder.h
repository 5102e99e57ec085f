#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Turns the job file text, piece by piece as the windows write it, into what a save sends: the
// file's bytes (JobWriter::toBytes) with their hash, and their gzip stream (gzipCompress) with
// its hash. The work runs on two threads of its own, one stage each, a piece or two behind the
// writing; only text and bytes go to them, never an item.
class JobEncoder
{
public:
    JobEncoder();
    // Waits for the stages to end.
    ~JobEncoder();
    JobEncoder(const JobEncoder &) = delete;
    JobEncoder &operator=(const JobEncoder &) = delete;

    // The next piece of the text. Not after text().
    void add(QString piece);

    // Once the last piece is in: each waits for its stage. The text first.
    QByteArray text();
    QByteArray textHash();
    QByteArray gzip();
    QByteArray gzipHash();

    // The hash that save and load compare server copies by.
    static QByteArray hash(const QByteArray &bytes);

private:
    struct Stages;
    std::unique_ptr<Stages> m_stages;
};
