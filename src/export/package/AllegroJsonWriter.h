#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

class QIODevice;

namespace Corvane {

// Writes JSON text as it is produced, in exactly the form of QJsonDocument::toJson(Indented):
// four spaces a level, "key": value, an empty container as "[\n<indent>]", numbers in the
// shortest form that reads back the same, the document closed by a line break. The caller
// gives the members of an object in sorted key order, as a QJsonObject would hold them.
//
// Without a device the text stays in bytes(); with one, it goes to the device whenever enough
// has gathered, so a large document is never held whole. finish() writes the rest and tells
// whether every byte reached the device.
class AllegroJsonWriter
{
public:
    explicit AllegroJsonWriter(QIODevice *device = nullptr);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The name of the next member of the open object; its value follows.
    void key(QLatin1String name);

    void value(double number);
    void value(int number);
    void value(bool flag);
    void value(const QString &text);
    void value(QLatin1String text);
    void value(const char *text) { value(QLatin1String(text)); }
    void value(const QStringList &texts); // an array of strings

    template<typename T>
    void member(QLatin1String name, const T &content)
    {
        key(name);
        value(content);
    }
    // A number member, the commonest of a package: written in one go.
    void member(QLatin1String name, double number);

    // The text written so far and not yet sent to the device.
    const QByteArray &bytes();
    bool finish();

private:
    void beforeValue();
    // `count` bytes of room at the end of the text, to be taken with used().
    char *room(qsizetype count);
    void used(qsizetype count) { m_used += count; }
    void put(const char *bytes, qsizetype count);
    void put(char byte) { *room(1) = byte, used(1); }
    void indent();
    // Writes the indentation of the innermost container's members at `at`; its length.
    qsizetype writeIndent(char *at) const;
    void escaped(QStringView text);
    void escapedAscii(uint unit);
    void sendIfLarge();

    QIODevice *m_device = nullptr;
    bool m_failed = false;
    // The text is the first m_used bytes of m_text; the rest is room to write into.
    QByteArray m_text;
    qsizetype m_used = 0;
    // For each open container, whether it has no element yet.
    QVarLengthArray<bool, 16> m_empty;
    bool m_afterKey = false;
};

} // namespace Corvane
