#include "export/package/EagleSectionWriter.h"

#include "export/package/EagleFormat.h"

#include <QCryptographicHash>

namespace Corvane {

namespace {

constexpr qsizetype kSpoolPiece = 256 * 1024; // characters kept before they go to the spool

} // namespace

EagleSectionWriter::EagleSectionWriter(const QString &section, bool keep)
    : m_keep(keep)
    , m_xml(&m_text)
{
    // The same start as the file's (the description's text does not change the state the
    // writer is left in), so the section is indented as in the whole document. Only what
    // follows is the section's.
    writeEagleDocumentStart(m_xml, QString());
    m_text.clear();
    m_xml.writeStartElement(section);
}

void EagleSectionWriter::spool(bool all)
{
    if (!m_keep) {
        m_text.clear();
        return;
    }
    if (all || m_text.size() >= kSpoolPiece) {
        m_spool.append(m_text.toUtf8());
        m_text.clear();
    }
}

void EagleSectionWriter::write(const std::function<void(QXmlStreamWriter &)> &write)
{
    write(m_xml);
    spool(false);
}

QByteArray EagleSectionWriter::writeElement(const std::function<void(QXmlStreamWriter &)> &write)
{
    const qsizetype before = m_text.size();
    write(m_xml);
    // What comes before the element's "<" is the formatting of the section: the end of its
    // start tag before the first element, the line break and the indentation.
    const qsizetype start = m_text.indexOf(QLatin1Char('<'), before);
    const QStringView text = start < 0 ? QStringView() : QStringView(m_text).mid(start);
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(text.data()), text.size() * 2),
        QCryptographicHash::Blake2b_256);
    spool(false);
    return digest;
}

bool EagleSectionWriter::finishInto(QIODevice &out)
{
    m_xml.writeEndElement();
    spool(true);
    return !m_xml.hasError() && !m_spool.failed() && m_spool.copyTo(out);
}

} // namespace Corvane
