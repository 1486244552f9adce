#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace Corvane::Test {

// One element of an XML document as the tests look at it.
struct XmlElement
{
    QString name;
    QString path;                      // names from the root, joined by '/': "eagle/drawing"
    QMap<QString, QString> attributes; // qualified name to value
    QList<QString> attributeOrder;     // qualified names as written
    QString text;                      // character content directly inside, whitespace kept
};

// Every element of the document in document order; false, with the reason in *error, when
// QXmlStreamReader finds the document malformed.
bool readXmlElements(const QByteArray &xml, QList<XmlElement> &elements, QString *error = nullptr);

// The elements of a file; empty, with a warning naming the file and the fault, when the file
// is malformed.
QList<XmlElement> readXmlFile(const QString &path);

// The elements whose path ends with `suffix` ("package/smd" matches
// "eagle/drawing/library/packages/package/smd").
QList<XmlElement> xmlElementsAt(const QList<XmlElement> &elements, const QString &suffix);

} // namespace Corvane::Test
