/*
 * Flattens an XML document into a list of elements in the order of their start tags. Each element
 * carries its path from the root, so tests can pick elements by the end of that path without
 * walking a tree.
 */
#include "support/XmlElements.h"

#include "support/TestFiles.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace Corvane::Test {

bool readXmlElements(const QByteArray &xml, QList<XmlElement> &elements, QString *error)
{
    // After a failure the list still holds the elements read before the fault; readXmlFile clears
    // them.
    elements.clear();
    QXmlStreamReader reader(xml);
    QStringList path;
    QList<qsizetype> open; // index into elements of each open element
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path << reader.qualifiedName().toString();
            XmlElement element;
            element.name = path.last();
            element.path = path.join(QLatin1Char('/'));
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                element.attributes.insert(attribute.qualifiedName().toString(),
                                          attribute.value().toString());
                element.attributeOrder << attribute.qualifiedName().toString();
            }
            // The size before the append is the new element's index. Indices stay valid when the
            // list reallocates, which pointers would not.
            open << elements.size();
            elements << element;
        } else if (reader.isEndElement()) {
            path.removeLast();
            open.removeLast();
        } else if (reader.isCharacters() && !open.isEmpty()) {
            // Text goes to the innermost open element: <a>x<b>y</b>z</a> gives "xz" to a and "y"
            // to b.
            elements[open.last()].text += reader.text();
        }
    }
    if (reader.hasError()) {
        if (error)
            *error =
                QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
        return false;
    }
    return true;
}

QList<XmlElement> readXmlFile(const QString &path)
{
    QList<XmlElement> elements;
    QString error;
    if (!readXmlElements(readFile(path), elements, &error)) {
        qWarning("%s: %s", qPrintable(path), qPrintable(error));
        elements.clear();
    }
    return elements;
}

QList<XmlElement> xmlElementsAt(const QList<XmlElement> &elements, const QString &suffix)
{
    QList<XmlElement> found;
    for (const XmlElement &element : elements) {
        // The slash makes whole names match: "smd" finds "package/smd" but not "package/xsmd".
        if (element.path == suffix || element.path.endsWith(QLatin1Char('/') + suffix))
            found << element;
    }
    return found;
}

} // namespace Corvane::Test
