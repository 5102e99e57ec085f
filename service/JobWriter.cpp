/*
 * Builds the job file's XML from a job and its windows, and turns finished text into the file's
 * bytes. One writer fills one string; after a window that brings it to the piece size, the text so
 * far goes to the caller and the string starts empty again. The pieces form a valid document only
 * when joined in order.
 */
#include "service/JobWriter.h"

#include "service/Job.h"
#include "core/XmlText.h"
#include "core/XmlWriter.h"
#include "scene/Window.h"

QString JobWriter::toXml(const Job &job, const QList<Window *> &windows)
{
    QString text;
    // Assigning is enough, not appending: a size of -1 turns cutting off, so this runs once, with
    // everything.
    const auto whole = [&text](QString piece) { text = std::move(piece); };
    write(job, windows, whole, -1);
    return text;
}

void JobWriter::write(const Job &job, const QList<Window *> &windows,
                      const std::function<void(QString)> &take, qsizetype pieceSize)
{
    QString text;
    XmlWriter writer(&text);
    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeDTD(QStringLiteral("<!DOCTYPE Framor>"));
    writer.writeStartElement(QStringLiteral("Framor"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("3.0"));
    writer.writeStartElement(QStringLiteral("Job"));
    writer.writeStartElement(QStringLiteral("Properties"));

    const auto element = [&writer](const char *name, const QString &value) {
        writer.writeTextElement(QString::fromLatin1(name), xmlSafeText(value));
    };
    element("jobname", job.jobname);
    element("address1", job.address1);
    element("address2", job.address2);
    // Always the English form, so that any reader in any locale reads it back.
    element("closingdate",
            job.closingDate.isValid() ? job.closingDate.toString(Qt::TextDate) : QString());
    element("city", job.city);
    element("contact", job.contact);
    element("phone", job.phone);
    element("status", job.status);
    element("supplier", job.supplier);
    element("jobid", QString::number(job.jobId));

    writer.writeStartElement(QStringLiteral("GlassTypes"));
    for (const QString &entry : job.glassTypes) {
        // "Clear::A" gives Detail "Clear" and Label "A"; without the separator the label is
        // written empty.
        const QStringList pieces = entry.split(QStringLiteral("::"));
        writer.writeEmptyElement(QStringLiteral("Type"));
        writer.writeAttribute(QStringLiteral("Detail"), xmlSafeText(pieces.value(0)));
        writer.writeAttribute(QStringLiteral("Label"), xmlSafeText(pieces.value(1)));
    }
    writer.writeEndElement(); // GlassTypes
    writer.writeEndElement(); // Properties

    writer.writeStartElement(QStringLiteral("Windows"));
    for (Window *window : windows) {
        window->dumpXml(&writer);
        // Between windows the writer stands between two elements.
        if (pieceSize >= 0 && text.size() >= pieceSize) {
            take(std::move(text));
            // The writer holds this string's address, so the same object is emptied and filled
            // again.
            text = QString();
            // Half as much again, since a cut comes only after the window that crosses the limit:
            // 65536 reserves 98304.
            text.reserve(pieceSize + pieceSize / 2);
        }
    }
    writer.writeEndDocument();
    // Runs even with no windows or just after a cut, so the end of the document is handed over
    // too.
    take(std::move(text));
}

QByteArray JobWriter::toBytes(const QString &xml)
{
    return toLatin1WithCharRefs(xml);
}
