#pragma once

#include <QString>
#include <QStringView>

class QXmlStreamReader;

namespace Corvane {

// The texts of a workbook part's XML as a QXmlStreamReader reads them: a cell's value, a
// string item's text. A text is kept up to XlsxDocument::MaxTextBytes, never further.
class XlsxXmlText
{
public:
    // The text of an element that holds text only (a cell's value <v>, a string's <t>). An
    // element inside it is skipped and its name put in `element` (the first one's), so that the
    // text around it is not taken for the value. A text longer than XlsxDocument::MaxTextBytes,
    // cut on its way in or made of pieces, sets `cut` and is kept no further. The reader stands
    // on the start element and ends on its end. A reference to an entity the reader does not
    // resolve ends the reading with the reader's error, as an entity declared nowhere does.
    static QString readTextOnly(QXmlStreamReader &xml, QString *element, bool *cut);

    // The text of a string item (<si> or <is>): its <t> and the <t> of its rich-text runs <r>,
    // without phonetic hints (<rPh>). The reader stands on the item's start element. An element
    // inside a <t> is named in `element`, and one too long sets `cut`, as readTextOnly() does.
    static QString readStringItem(QXmlStreamReader &xml, QString *element, bool *cut);

private:
    // Whether `text` may take `more` characters within XlsxDocument::MaxTextBytes; `cut` is set
    // where it may not.
    static bool textFits(const QString &text, QStringView more, bool *cut);
    // Whether the reader stands on the mark of a text cut on its way in (XmlPieceBound).
    static bool atCutMark(const QXmlStreamReader &xml);
};

} // namespace Corvane
