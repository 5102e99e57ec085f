#pragma once

class QDomDocument;

// Window or item XML merged three ways: what one edit changed, made on a window or an item that
// has changed since.
namespace WindowTextMerge {

// `current` with the change from `from` to `to` made on it, and nothing else: root attributes
// only where `from` and `to` differ; items, matched by object name, that `to` lacks go, those
// only `to` has come back, and those that changed get only the fields (attributes, texts) that
// changed, their lists of names (ConnectedItems) merged as sets. A field that changed since as
// well keeps its value in `current`. The documents are window texts as Window::toXml writes
// them, or snapshots of one item as FrameItem::dumpDom writes them.
void apply(QDomDocument &current, const QDomDocument &from, const QDomDocument &to);

} // namespace WindowTextMerge
