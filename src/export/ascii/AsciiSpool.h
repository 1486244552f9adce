#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

namespace Corvane {

// One section of a library file, written piece by piece as the parts come: the text waits in
// a temporary file once it passes a megabyte, so a library of thousands of parts is not held
// in memory. writeSpooledFile puts the sections one after the other into their file.
// Not copyable, one thread.
class AsciiSpool
{
public:
    // What a section keeps of what is appended: the text, or nothing (the check of a part,
    // which makes the text as a write would and has no use for it).
    enum class Keep { Text, Nothing };

    explicit AsciiSpool(Keep keep = Keep::Text)
        : m_keep(keep)
    {}
    AsciiSpool(const AsciiSpool &) = delete;
    AsciiSpool &operator=(const AsciiSpool &) = delete;

    // Appends the text as UTF-8.
    void append(const QString &text)
    {
        if (m_keep == Keep::Text)
            append(text.toUtf8());
    }
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    void append(const char *data, qsizetype size);
    AsciiSpool &operator+=(const QString &text)
    {
        append(text);
        return *this;
    }

    // Whether setting the text aside has failed (the temporary file could not be opened or
    // written); the section is lost then.
    bool failed() const { return m_failed; }

    // Writes the whole section to `out`; false when it was lost or a read or write fails.
    bool copyTo(QIODevice &out);

private:
    static constexpr qsizetype kBufferLimit = 1024 * 1024;
    bool flushBuffer();

    Keep m_keep = Keep::Text;
    QByteArray m_buffer;
    std::unique_ptr<QTemporaryFile> m_file;
    bool m_failed = false;
};

// Writes the sections in order to path (write-only, truncating; `text` selects the platform
// line ends), flushes and closes, as writeAsciiFile does, adding openMessage or ioMessage
// (each with %1 the path, when it has one) to `messages` on failure. A lost section counts as
// a write failure.
bool writeSpooledFile(const QString &path, const QList<AsciiSpool *> &sections, bool text,
                      const QString &openMessage, const QString &ioMessage, QStringList &messages);

// The whole text of the sections, in order, as UTF-8; null when one of them was lost.
QString spooledText(const QList<AsciiSpool *> &sections);

} // namespace Corvane
