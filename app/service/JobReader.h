#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QObject>
#include <QString>

class ElevationView;
class Job;
class QDomElement;
class QIODevice;
class QTabWidget;

// Reads a job file into a Job and one tab (an ElevationView with its Window) per window.
// A new reader is made for each read.
class JobReader : public QObject
{
    Q_OBJECT
public:
    explicit JobReader(QObject *parent = nullptr);
    ~JobReader() override;

    // Parses the whole device (opened read-only here when it is not open) into `job` and adds
    // the windows to `tabs`. False, with the reason in errorString(), when it is not a job
    // file of version 3.0; the job and the tabs are then untouched.
    bool read(QIODevice *device, Job *job, QTabWidget *tabs);
    bool read(const QByteArray &bytes, Job *job, QTabWidget *tabs);
    // The text for the "Framor Job Import" box after a failed read.
    QString errorString() const { return m_error; }

    // The checks of read() alone (well-formed, root element, version); nothing is read.
    static bool check(const QByteArray &bytes, QString *error);

    void readJob(const QDomElement &element, Job *job);
    void readProperties(const QDomElement &element, Job *job);
    void readWindows(const QDomElement &element);
    void readWindow(const QDomElement &element);

private:
    // Parses with the declared encoding, or as Latin-1 when none is declared (older files
    // and our own are Latin-1 without a declaration).
    static bool parse(const QByteArray &bytes, QDomDocument *document, QString *error);
    void addWaitingTabs();

    QDomDocument m_document;
    QTabWidget *m_tabs = nullptr;
    // While the windows are read, those after the first wait here for their tabs.
    bool m_deferTabs = false;
    bool m_firstShown = false;
    QList<ElevationView *> m_waiting;
    QString m_jobName;
    int m_jobId = 0;
    QString m_error;
};
