#include "tests/support/Rebuild.h"

#include "scene/Window.h"

#include <QDomDocument>

namespace FramorTest {

std::unique_ptr<Window> rebuildWindow(const QString &xml)
{
    auto window = std::make_unique<Window>();
    QDomDocument document;
    document.setContent(xml);
    const QDomElement root = document.documentElement();
    window->readJobAttributes(root);
    window->setJobID(root.attribute(QStringLiteral("JobID")).toInt());
    window->setMetric(root.attribute(QStringLiteral("Metric")) == QLatin1String("Yes"));
    window->pushUndo(xml);
    window->pullState();
    return window;
}

} // namespace FramorTest
