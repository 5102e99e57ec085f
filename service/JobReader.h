#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Job;
class QDomElement;
class QIODevice;
class Window;

// Reads a job file into a Job and one Window per window; the caller takes the windows (WindowSet
// makes them tabs). A new reader is made for each read. A long read keeps the program answering:
// the file is parsed on a thread of its own while the pace (see setPace) runs, each window's
// part of the parsed file goes once the window is read, and the pace runs between windows.
class JobReader : public QObject
{
    Q_OBJECT
public:
    // Called between the steps of a read with how far it has come (0 to 1); a false answer stops
    // it. The pace a reader starts with runs the pending events at each step.
    using Pace = std::function<bool(double done)>;

    explicit JobReader(QObject *parent = nullptr);
    ~JobReader() override;

    void setPace(Pace pace) { m_pace = std::move(pace); }

    // Parses the whole device (opened read-only here when it is not open) into `job` and reads
    // its windows. False, with the reason in errorString(), when it is not a job file of
    // version 3.0; the job is then untouched and no window is read. False too, with no reason,
    // when the pace stopped it (stopped()): the windows read before are there to take.
    bool read(QIODevice *device, Job *job);
    bool read(const QByteArray &bytes, Job *job);
    bool stopped() const { return m_stopped; }
    // The windows read, in file order; the caller owns them. Windows not taken go with the
    // reader.
    QList<Window *> takeWindows();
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

Q_SIGNALS:
    // Each window as soon as it is read, before the next: a caller may show the first while the
    // rest is read.
    void windowRead(Window *window);

private:
    struct ParseWatch;
    // Parses with the declared encoding, or as Latin-1 when none is declared (older files
    // and our own are Latin-1 without a declaration). A watch is told how far the parse has
    // come, and can stop it.
    static bool parse(const QByteArray &bytes, QDomDocument *document, QString *error,
                      ParseWatch *watch = nullptr);
    // parse() into m_document on a thread of its own, the pace running meanwhile.
    bool parseWhilePacing(const QByteArray &bytes);
    bool pace(double done);

    void readJob(const QDomElement &element, Job *job);
    void readProperties(const QDomElement &element, Job *job);
    // Reads each window and takes its element out of the document.
    void readWindows(QDomElement element);
    void readWindow(const QDomElement &element);

    QDomDocument m_document;
    QList<Window *> m_windows;
    Pace m_pace;
    bool m_stopped = false;
    QString m_jobName;
    int m_jobId = 0;
    QString m_error;
    QStringList m_leftOut;
    QStringList m_refused;
};
