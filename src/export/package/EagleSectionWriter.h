#pragma once

#include "export/ascii/AsciiSpool.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QXmlStreamWriter>

#include <functional>

namespace Corvane {

// One section of an Eagle library ("packages", "symbols", "devicesets"), written element by
// element as the parts come. Its writer is first led through the start of a document, so the
// section gets the indentation it has in the whole file; only the section's own text is kept,
// in a spool, and copied into the file once every part is written. A library of thousands of
// parts is then never held in memory. Not copyable, one thread.
//
// A section made with `keep` false keeps nothing: it only tells the digest of elements written
// into it (writeElement), to compare an element with one written into a kept section.
class EagleSectionWriter
{
public:
    explicit EagleSectionWriter(const QString &section, bool keep = true);
    EagleSectionWriter(const EagleSectionWriter &) = delete;
    EagleSectionWriter &operator=(const EagleSectionWriter &) = delete;

    // Writes elements of the section through `write`.
    void write(const std::function<void(QXmlStreamWriter &)> &write);
    // Writes one element of the section through `write` and returns a digest of its text,
    // from its "<" on (without the indentation before it): the same element gives the same
    // digest wherever it stands in a section of this name.
    QByteArray writeElement(const std::function<void(QXmlStreamWriter &)> &write);

    // Ends the section and appends its text to `out`, right where the element before it (the
    // library's description or the section before) ended; false on an error.
    bool finishInto(QIODevice &out);

private:
    // Moves the text written so far into the spool once it is large, or always with `all`.
    void spool(bool all);

    bool m_keep = true;
    // The writer writes into m_text (no conversion and no device call for every piece); the
    // text goes to the spool as UTF-8 in large pieces.
    QString m_text;
    AsciiSpool m_spool;
    QXmlStreamWriter m_xml;
};

} // namespace Corvane
