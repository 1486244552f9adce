#include "export/package/EagleSectionWriter.h"

#include "export/package/EagleFormat.h"

namespace Corvane {

EagleSectionWriter::CaptureDevice::CaptureDevice(AsciiSpool &spool)
    : m_spool(spool)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 EagleSectionWriter::CaptureDevice::readData(char *data, qint64 size)
{
    Q_UNUSED(data)
    Q_UNUSED(size)
    return -1;
}

qint64 EagleSectionWriter::CaptureDevice::writeData(const char *data, qint64 size)
{
    if (tap != nullptr)
        tap->append(data, qsizetype(size));
    if (capturing)
        m_spool.append(data, qsizetype(size));
    return size;
}

EagleSectionWriter::EagleSectionWriter(const QString &section, bool keep)
    : m_keep(keep)
    , m_device(m_spool)
    , m_xml(&m_device)
{
    // The same start as the file's (the description's text does not change the state the
    // writer is left in), so the section is indented as in the whole document.
    writeEagleDocumentStart(m_xml, QString());
    m_device.capturing = m_keep;
    m_xml.writeStartElement(section);
}

QByteArray EagleSectionWriter::writeElement(const std::function<void(QXmlStreamWriter &)> &write)
{
    QByteArray text;
    m_device.tap = &text;
    write(m_xml);
    m_device.tap = nullptr;
    // What comes before the element's "<" is the formatting of the section: the end of its
    // start tag before the first element, the line break and the indentation.
    const qsizetype start = text.indexOf('<');
    return start < 0 ? QByteArray() : text.mid(start);
}

bool EagleSectionWriter::finishInto(QIODevice &out)
{
    m_xml.writeEndElement();
    return !m_xml.hasError() && !m_spool.failed() && m_spool.copyTo(out);
}

} // namespace Corvane
