#pragma once

#include <QObject>
#include <QPointF>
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
    using Maker = std::function<FrameItem *(Window *window, const QString &type,
                                            const QString &detail, QPointF scenePos)>;

    // What the view does with a palette entry that a kind takes.
    struct DropStep
    {
        // Makes and places the item, or makes nothing (null).
        Maker create;
        // Makes the item and records it as its own undo step; when empty the view makes it
        // with `create` and records an "Add Item".
        Maker add;
        // True when a drag of `palette` may drop at the point; when empty, it may anywhere.
        std::function<bool(Window *window, const QString &palette, QPointF scenePos)> accepts;
    };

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
    // The item the class element describes (its tag picks the class), or null. An element with
    // a figure of its geometry that no window holds makes no item either: `fault` then names
    // the figure.
    static FrameItem *createItem(Window *window, const QDomElement &element,
                                 QString *fault = nullptr);

    // Adds (or replaces) the drop step the view looks up under `name`.
    static void registerDropStep(const QString &name, DropStep step);
    static void unregisterDropStep(const QString &name);
    // The step registered under the name, or null.
    static const DropStep *dropStep(const QString &name);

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
