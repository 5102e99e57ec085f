#include "scene/commands/StateChange.h"

#include <QDataStream>

namespace {

// Fast: a step is packed while the user goes on.
constexpr int packLevel = 1;
// Below this many bytes a change is compressed at once: a thread would cost more.
constexpr qsizetype compressAtOnce = 64 * 1024;

void write(QDataStream &out, const WindowState::Attributes &attributes)
{
    out << qint64(attributes.size());
    for (const auto &[name, value] : attributes)
        out << name << value;
}

void read(QDataStream &in, WindowState::Attributes *attributes)
{
    qint64 count = 0;
    in >> count;
    for (qint64 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        std::pair<QString, QString> attribute;
        in >> attribute.first >> attribute.second;
        attributes->append(attribute);
    }
}

// As UTF-8, half the bytes of the mostly ASCII texts to pack; a null text stays null.
void writeText(QDataStream &out, QStringView text)
{
    out << text.isNull();
    if (!text.isNull())
        out << text.toUtf8();
}

QString readText(QDataStream &in)
{
    bool null = true;
    in >> null;
    if (null)
        return QString();
    QByteArray bytes;
    in >> bytes;
    return QString::fromUtf8(bytes);
}

} // namespace

StateChange::StateChange(const WindowState &before, const WindowState &after)
{
    // The changed items' texts, a null view where the item is not there.
    struct Changed
    {
        const QString *key;
        QStringView before;
        QStringView after;
    };
    QList<Changed> changed;
    const QList<WindowState::Piece> &beforeItems = before.items();
    const QList<WindowState::Piece> &afterItems = after.items();
    // Mostly the same items in the same order: looked up by key only where they are not.
    bool sameItems = beforeItems.size() == afterItems.size();
    for (qsizetype i = 0; i < beforeItems.size(); ++i) {
        const WindowState::Piece &piece = beforeItems.at(i);
        const bool inPlace = i < afterItems.size() && afterItems.at(i).key == piece.key;
        sameItems = sameItems && inPlace;
        const WindowState::Piece *now = inPlace ? &afterItems.at(i) : after.find(piece.key);
        if (!now)
            changed.append({&piece.key, piece.text, QStringView()});
        else if (now->text != piece.text)
            changed.append({&piece.key, piece.text, now->text});
    }
    if (!sameItems) {
        for (const WindowState::Piece &piece : afterItems) {
            if (!before.find(piece.key))
                changed.append({&piece.key, QStringView(), piece.text});
        }
    }
    m_empty = changed.isEmpty() && before.attributes() == after.attributes();
    if (m_empty)
        return;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    write(out, before.attributes());
    write(out, after.attributes());
    out << qint64(changed.size());
    for (const Changed &item : std::as_const(changed)) {
        writeText(out, *item.key);
        writeText(out, item.before);
        writeText(out, item.after);
    }
    if (bytes.size() < compressAtOnce) {
        std::promise<QByteArray> packed;
        packed.set_value(qCompress(bytes, packLevel));
        m_packed = packed.get_future().share();
    } else {
        m_packed = std::async(std::launch::async, [bytes] {
                       return qCompress(bytes, packLevel);
                   }).share();
    }
}

qsizetype StateChange::size() const
{
    return m_packed.valid() ? m_packed.get().size() : 0;
}

StateChange::Contents StateChange::unpack() const
{
    Contents contents;
    if (m_empty)
        return contents;
    const QByteArray bytes = qUncompress(m_packed.get());
    QDataStream in(bytes);
    read(in, &contents.attributesBefore);
    read(in, &contents.attributesAfter);
    qint64 count = 0;
    in >> count;
    for (qint64 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Item item;
        item.key = readText(in);
        item.before = readText(in);
        item.after = readText(in);
        contents.items.append(item);
    }
    return contents;
}
