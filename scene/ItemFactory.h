#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Failures;
class FrameItem;
class QDomElement;
class Window;

// Rebuilds items from their class elements, and holds the catalogue part calculators that the
// glass, vent, door and mullion classes share.
class ItemFactory : public QObject
{
    Q_OBJECT
public:
    using Builder = std::function<FrameItem *(Window *)>;

    explicit ItemFactory(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // Adds (or replaces) the builder of an item kind under its class element's tag name.
    static void registerKind(const QString &tag, Builder builder);
    static void unregisterKind(const QString &tag);
    // True when an item kind is registered under the tag.
    static bool hasKind(const QString &tag);
    // A new item of the class named `tag` in `window`, with default state; null when unknown.
    static FrameItem *construct(const QString &tag, Window *window);
    // The item the class element describes (its tag picks the class), or null.
    static FrameItem *createItem(Window *window, const QDomElement &element);

    // The shared part calculators: they add what they could not do to `failures`.
    static void insertCountPerFootParts(FrameItem *item, const QString &direction,
                                        FrameItem *joining, Failures &failures);
    static QString findConnectionSet(const QString &supplier, const QString &series,
                                     const QString &partType, const QString &conType,
                                     const QString &direction, FrameItem *thisItem,
                                     FrameItem *connecting, int *attreference);
    static void insertSetCountPerFootParts(FrameItem *item, const QString &direction,
                                           const QString &assemblySet, Failures &failures);
    static QString mainAssemblySet(FrameItem *item);
    static double assemblySetWidth(const QString &refid);
    static void insertAbsoluteParts(FrameItem *item, const QString &direction, FrameItem *joining,
                                    Failures &failures);
};
