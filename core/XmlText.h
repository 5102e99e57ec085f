#pragma once

#include <QByteArray>
#include <QString>

class QDomElement;

// Text that can stand in an XML 1.0 document: characters XML forbids (control characters other
// than tab, line feed and carriage return; lone surrogates; U+FFFE and U+FFFF) are dropped.
QString xmlSafeText(const QString &text);

// True for a plain element name: an ASCII letter or '_', then letters, digits, '.', '-', '_'.
bool isPlainXmlName(const QString &name);

// Latin-1 bytes of an XML text; a character outside Latin-1 becomes a numeric character
// reference, so nothing is lost. Only valid where such characters can stand in text or
// attribute values, which is the case when element names are plain names.
QByteArray toLatin1WithCharRefs(const QString &xml);

// The element's text as QDomElement::text() gives it. Items read many one-text elements as a
// window is rebuilt: the text of such an element is its text node's, shared, not copied.
QString elementText(const QDomElement &element);
