#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <vector>

namespace Corvane {

// The JSON text of a pool file, written as it is built: the very text QJsonDocument::toJson
// (Indented) gives for the same document (four spaces a level, the members of every object in
// key order, "{\n}"-style empty objects and arrays), without a QJsonObject tree built first. A
// package of thousands of junctions and lines is then a few passes over one byte array rather
// than thousands of tree nodes turned into text.
//
// An object's members may come in any order: when the object ends they are put in the order of
// their keys (as QString compares them, which is QJsonObject's order), and of two members of
// one key the later one stays, as QJsonObject::insert keeps it. An array keeps its elements in
// the order they come. Only the members of the innermost open object or the elements of the
// innermost open array can be written; a member written into an array (or an element into an
// object) is a programming fault.
//
// Integers, booleans and strings are the values a pool file holds; strings are escaped as
// QJsonDocument escapes them. The compact form is QJsonDocument::Compact's: no white space.
class HorizonJsonText
{
public:
    enum class Form { Indented, Compact };

    // The members of an object `depth` levels below the top object of a document: 0 makes the
    // document itself (document()), a larger depth the members of an object that a text of
    // depth - 1 (and the same form) takes with object().
    explicit HorizonJsonText(int depth = 0, Form form = Form::Indented);

    // Members of the innermost open object.
    void integer(const QString &key, qint64 value);
    void boolean(const QString &key, bool value);
    void string(const QString &key, QStringView value);
    void beginObject(const QString &key);
    void beginArray(const QString &key);
    // An object whose members `members` (made with the depth of this object plus one) holds.
    void object(const QString &key, HorizonJsonText &&members);

    // Elements of the innermost open array.
    void integer(qint64 value);
    void boolean(bool value);
    void string(QStringView value);
    void beginObject();
    void beginArray();

    // Ends the innermost object or array begun above.
    void end();

    // Whether no member has been written at this text's own depth.
    bool isEmpty() const;

    // The members of this text's own object as written (in key order, without the braces):
    // what object() puts between them.
    QByteArray members() &&;

    // The whole document of a text made with depth 0: its top object (and a line break after
    // it when indented).
    QByteArray document() &&;

private:
    struct Member
    {
        QString key;
        quint64 head = 0;    // the key's first four UTF-16 units, for a quick comparison
        qsizetype begin = 0; // where its text starts, the indentation included
        qsizetype end = -1;  // where it ends, before the separator of the next one
    };
    struct Level
    {
        bool array = false;
        int depth = 0;          // of the object or array itself
        qsizetype begin = 0;    // where its first member or element starts
        qsizetype count = 0;    // members or elements written
        bool ordered = true;    // the keys so far in strictly increasing order
        size_t firstMember = 0; // its members' place in m_members (an object's only)
    };

    void separate(); // between two members or elements
    void open(char bracket);
    void close(const Level &level);
    void beginEntry(const QString *key);
    static bool keyBefore(const Member &a, const Member &b);
    void beginContainer(const QString *key, bool array);
    // Puts the members of the innermost level in key order and ends its text.
    void closeLevel();
    void indent(int depth);
    void appendString(QStringView text);

    bool m_compact = false;
    QByteArray m_text;
    std::vector<Level> m_levels;
    // The members of the open objects, innermost last: one list for all levels, so that an
    // object costs no list of its own.
    std::vector<Member> m_members;
};

} // namespace Corvane
