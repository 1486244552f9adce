#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

namespace Corvane {

// The members of one large JSON object of a pool file (the junctions, lines, arcs, pads or
// polygons of a package), gathered in any order and made into the object once. A QJsonObject
// keeps its members sorted and moves them on every insertion: filling one with the thousands
// of identifiers of a large package one by one costs the square of their number.
class HorizonMembers
{
public:
    // As QJsonObject::insert: a later value of the same key replaces the earlier one.
    void insert(const QString &key, const QJsonValue &value);

    qsizetype size() const { return m_members.size(); }
    bool isEmpty() const { return m_members.isEmpty(); }

    // The object, its members added in key order.
    QJsonObject toObject() const;

private:
    QList<std::pair<QString, QJsonValue>> m_members;
};

} // namespace Corvane
