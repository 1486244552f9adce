/*
 * Collects the text of an element from a reader already standing on its start, consuming tokens
 * through the matching end. The string item reader tracks nesting itself, hands each t element
 * outside phonetic hints to the plain text reader and joins the results. Both read the caller's
 * cut flag as well as set it, so it must be initialised beforehand.
 */
#include "bom/XlsxXmlText.h"

#include "bom/XlsxDocument.h"
#include "bom/XmlPieceBound.h"
#include "utils/UnshownText.h"

#include <QXmlStreamReader>

namespace Corvane {

bool XlsxXmlText::textFits(const QString &text, QStringView more, bool *cut)
{
    // Once set, the flag refuses every later piece, so text after a gap is never joined on.
    if (*cut || text.size() + more.size() > XlsxDocument::MaxTextBytes)
        *cut = true;
    return !*cut;
}

bool XlsxXmlText::atCutMark(const QXmlStreamReader &xml)
{
    return xml.tokenType() == QXmlStreamReader::ProcessingInstruction &&
           xml.processingInstructionTarget() == QLatin1String(XmlPieceBound::kCutMark);
}

QString XlsxXmlText::readTextOnly(QXmlStreamReader &xml, QString *element, bool *cut)
{
    QString text;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Characters) {
            if (textFits(text, xml.text(), cut))
                text += xml.text();
        } else if (token == QXmlStreamReader::EntityReference) {
            // An entity the reader does not resolve would be left out of the text in silence:
            // the text is not the one the file holds, and cannot be read.
            xml.raiseError(
                CORVANE_FOR_LOG(QStringLiteral("Entity '%1' not declared.")).arg(xml.name()));
            break;
        } else if (atCutMark(xml)) {
            *cut = true;
        } else if (token == QXmlStreamReader::StartElement) {
            if (element->isEmpty())
                *element = xml.name().toString();
            // Consumes the nested end tag too, so the next EndElement seen here closes the text's
            // own element.
            xml.skipCurrentElement();
        } else if (token == QXmlStreamReader::EndElement) {
            break;
        }
    }
    return text;
}

QString XlsxXmlText::readStringItem(QXmlStreamReader &xml, QString *element, bool *cut)
{
    QString text;
    int phoneticDepth = 0;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                ++phoneticDepth;
            else if (xml.name() == QLatin1String("t") && phoneticDepth == 0) {
                const QString piece = readTextOnly(xml, element, cut);
                // A cut inside this run drops the whole piece; only earlier runs remain.
                if (textFits(text, piece, cut))
                    text += piece;
                // readTextOnly() has consumed the end of t, so its level is taken back here: depth
                // goes 1, 2, 1, then 0 at the item's end.
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phoneticDepth;
        }
    }
    return text;
}

} // namespace Corvane
