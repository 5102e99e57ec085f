#include "estimating/InventoryReply.h"

#include "core/Messages.h"
#include "core/XmlLimits.h"

#include <QByteArray>
#include <QDomDocument>

#include <cmath>

namespace {

QString fault(int number, const QString &partnum, const QString &field, const QString &value)
{
    // The values come from the server and may be megabytes long: the box names their start.
    return QStringLiteral("piece %1 (%2): %3 \"%4\"")
        .arg(number)
        .arg(Messages::excerpt(partnum), field, Messages::excerpt(value));
}

} // namespace

InventoryReply InventoryReply::parse(const QByteArray &body)
{
    InventoryReply reply;
    XmlLimits limits;
    if (!limits.check(body)) {
        reply.m_reason = QStringLiteral("the reply is refused: %1 (line %2, column %3)")
                             .arg(limits.errorString())
                             .arg(limits.lineNumber())
                             .arg(limits.columnNumber());
        return reply;
    }
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(body, &message, &line, &column)) {
        reply.m_reason =
            QStringLiteral("the reply is not well-formed XML: %1 (line %2, column %3)")
                .arg(Messages::excerpt(message))
                .arg(line)
                .arg(column);
        return reply;
    }

    // The records are the elements below the root's first child, whatever their tags.
    const QDomNode list = document.documentElement().firstChild();
    int number = 0;
    for (QDomNode node = list.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        ++number;
        const QDomElement record = node.toElement();
        InventoryPiece piece;
        piece.supplier = record.attribute(QStringLiteral("supplier"));
        piece.partnum = record.attribute(QStringLiteral("partnum"));
        piece.color = record.attribute(QStringLiteral("color"));

        // A length the optimiser cannot use as a bar (0 would mean the standard length) or a
        // count that would fill the page with rows leaves the record out.
        const QString lengthText = record.attribute(QStringLiteral("length"));
        bool ok = false;
        piece.length = lengthText.toDouble(&ok);
        if (!ok || !std::isfinite(piece.length) || piece.length <= 0 || piece.length > MaxLength) {
            reply.m_faults << fault(number, piece.partnum, QStringLiteral("length"), lengthText);
            continue;
        }
        const QString countText = record.attribute(QStringLiteral("count"));
        piece.count = countText.toInt(&ok);
        if (!ok || piece.count < 0 || piece.count > MaxCount) {
            reply.m_faults << fault(number, piece.partnum, QStringLiteral("count"), countText);
            continue;
        }
        reply.m_pieces.append(piece);
    }
    // Nothing usable is no inventory: the one there was stays.
    if (reply.m_pieces.isEmpty() && !reply.m_faults.isEmpty()) {
        reply.m_reason = reply.faultSummary();
        return reply;
    }
    reply.m_valid = true;
    return reply;
}

QString InventoryReply::faultSummary() const
{
    QStringList lines = m_faults.mid(0, NamedFaults);
    if (m_faults.size() > NamedFaults)
        lines << QStringLiteral("and %1 more").arg(m_faults.size() - NamedFaults);
    return lines.join(QLatin1Char('\n'));
}
