#include "scene/commands/StateChange.h"

#include <QDataStream>

namespace {

// Fast: a step is packed while the user waits for the edit.
constexpr int packLevel = 1;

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

} // namespace

StateChange::StateChange(const WindowState &before, const WindowState &after)
{
    QList<Item> items;
    for (const WindowState::Piece &piece : before.items()) {
        const WindowState::Piece *now = after.find(piece.key);
        if (!now)
            items.append({piece.key, piece.text, QString()});
        else if (now->text != piece.text)
            items.append({piece.key, piece.text, now->text});
    }
    for (const WindowState::Piece &piece : after.items()) {
        if (!before.find(piece.key))
            items.append({piece.key, QString(), piece.text});
    }
    m_empty = items.isEmpty() && before.attributes() == after.attributes();
    if (m_empty)
        return;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    write(out, before.attributes());
    write(out, after.attributes());
    out << qint64(items.size());
    for (const Item &item : std::as_const(items))
        out << item.key << item.before << item.after;
    m_packed = qCompress(bytes, packLevel);
}

StateChange::Contents StateChange::unpack() const
{
    Contents contents;
    if (m_empty)
        return contents;
    const QByteArray bytes = qUncompress(m_packed);
    QDataStream in(bytes);
    read(in, &contents.attributesBefore);
    read(in, &contents.attributesAfter);
    qint64 count = 0;
    in >> count;
    for (qint64 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        Item item;
        in >> item.key >> item.before >> item.after;
        contents.items.append(item);
    }
    return contents;
}
