#pragma once

#include "export/ascii/AsciiSpool.h"

#include <QIODevice>
#include <QString>
#include <QXmlStreamWriter>

namespace Corvane {

// One section of an Eagle library ("packages", "symbols", "devicesets"), written element by
// element as the parts come. Its writer is first led through the start of a document, so the
// section gets the indentation it has in the whole file; only the section's own text is kept,
// in a spool, and copied into the file once every part is written. A library of thousands of
// parts is then never held in memory. Not copyable, one thread.
class EagleSectionWriter
{
public:
    explicit EagleSectionWriter(const QString &section);
    EagleSectionWriter(const EagleSectionWriter &) = delete;
    EagleSectionWriter &operator=(const EagleSectionWriter &) = delete;

    // The writer of the section's elements.
    QXmlStreamWriter &xml() { return m_xml; }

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
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char *data, qint64 size) override;
        qint64 writeData(const char *data, qint64 size) override;

    private:
        AsciiSpool &m_spool;
    };

    AsciiSpool m_spool;
    CaptureDevice m_device;
    QXmlStreamWriter m_xml;
};

} // namespace Corvane
