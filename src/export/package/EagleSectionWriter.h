#pragma once

#include "export/ascii/AsciiSpool.h"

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
// A section made with `keep` false keeps nothing: it only gives the text of elements written
// into it (writeElement), to compare an element with one written into a kept section.
class EagleSectionWriter
{
public:
    explicit EagleSectionWriter(const QString &section, bool keep = true);
    EagleSectionWriter(const EagleSectionWriter &) = delete;
    EagleSectionWriter &operator=(const EagleSectionWriter &) = delete;

    // The writer of the section's elements.
    QXmlStreamWriter &xml() { return m_xml; }

    // Writes one element of the section through `write` and returns its text: what was written
    // for it from its "<" on, without the indentation before it, so that the same element
    // gives the same text wherever it stands in a section of this name.
    QByteArray writeElement(const std::function<void(QXmlStreamWriter &)> &write);

    // Ends the section and appends its text to `out`, right where the element before it (the
    // library's description or the section before) ended; false on an error.
    bool finishInto(QIODevice &out);

private:
    // Drops what the writer writes until it is told to keep it.
    class CaptureDevice : public QIODevice
    {
    public:
        explicit CaptureDevice(AsciiSpool &spool);
        bool capturing = false;
        QByteArray *tap = nullptr; // also gets what is written, while set
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char *data, qint64 size) override;
        qint64 writeData(const char *data, qint64 size) override;

    private:
        AsciiSpool &m_spool;
    };

    bool m_keep = true;
    AsciiSpool m_spool;
    CaptureDevice m_device;
    QXmlStreamWriter m_xml;
};

} // namespace Corvane
