#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ElevationView;
class Job;
class QDomElement;
class QIODevice;

// Reads a job file into a Job and one ElevationView (which owns its Window) per window; the
// caller takes the views (WindowSet makes them tabs). A new reader is made for each read.
class JobReader : public QObject
{
    Q_OBJECT
public:
    explicit JobReader(QObject *parent = nullptr);
    ~JobReader() override;

    // Parses the whole device (opened read-only here when it is not open) into `job` and reads
    // its windows. False, with the reason in errorString(), when it is not a job file of
    // version 3.0; the job is then untouched and no window is read.
    bool read(QIODevice *device, Job *job);
    bool read(const QByteArray &bytes, Job *job);
    // The views of the windows read, in file order; the caller owns them. Views not taken go
    // with the reader.
    QList<ElevationView *> takeWindows();
    // The text for the "Framor Job Import" box after a failed read.
    QString errorString() const { return m_error; }
    // The items left out of the windows read because a figure of theirs no window can hold, a
    // line each naming the window, the item and the figure; the rest of the job is read.
    QStringList leftOutItems() const { return m_leftOut; }
    // The values of the windows read that were not taken because no window can have them (a
    // text size above its bound), a line each naming the window and the field; the window keeps
    // its own.
    QStringList refusedValues() const { return m_refused; }
    // The text for the "Framor Job Import" box that names them all; empty when nothing was left
    // out or refused.
    QString leftOutText() const;

    // The checks of read() alone (well-formed, root element, version); nothing is read.
    static bool check(const QByteArray &bytes, QString *error);
    // The job file in a job as the server keeps it (gzip); false, with the text of the
    // "Framor Job Import" box that says why, when it is damaged or too large.
    static bool unpack(const QByteArray &gzip, QByteArray *text, QString *error);

    void readJob(const QDomElement &element, Job *job);
    void readProperties(const QDomElement &element, Job *job);
    void readWindows(const QDomElement &element);
    void readWindow(const QDomElement &element);

Q_SIGNALS:
    // Each window as soon as it is read, before the next: a caller may show the first while the
    // rest is read.
    void windowRead(ElevationView *view);

private:
    // Parses with the declared encoding, or as Latin-1 when none is declared (older files
    // and our own are Latin-1 without a declaration).
    static bool parse(const QByteArray &bytes, QDomDocument *document, QString *error);

    QDomDocument m_document;
    QList<ElevationView *> m_views;
    QString m_jobName;
    int m_jobId = 0;
    QString m_error;
    QStringList m_leftOut;
    QStringList m_refused;
};
