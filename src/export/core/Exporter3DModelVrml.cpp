// EasyEDA OBJ to VRML 2.0 conversion of Exporter3DModel.
//
// EasyEDA embeds the materials in the OBJ text itself, between "newmtl" and "endmtl" lines,
// and faces pick a material with "usemtl". KiCad reads VRML 2.0 in which one unit is 2.54 mm,
// so every OBJ coordinate (millimetres) is divided by 2.54 on the way.

#include "export/core/Exporter3DModel.h"

#include "core/AppInfo.h"
#include "utils/UnshownText.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace Corvane {

namespace {

constexpr double kMmPerUnit = 2.54;

struct ObjMaterial
{
    std::optional<QStringList> ambientColor; // read, never written to the VRML
    std::optional<QStringList> diffuseColor;
    std::optional<QStringList> specularColor;
    std::optional<QString> transparency; // the OBJ "d" token, which EasyEDA uses as transparency

    bool isEmpty() const
    {
        return !ambientColor && !diffuseColor && !specularColor && !transparency;
    }
};

// The faces of one run of "usemtl", with only the points they use.
struct ObjShape
{
    QString materialId;
    QStringList points;           // point strings, in order of first use
    QList<QList<int>> coordIndex; // per face: shape-local point indices, then -1
};

struct ObjModel
{
    QList<std::array<double, 3>> vertices; // VRML units (2.54 mm), centred and lowered
    QMap<QString, ObjMaterial> materials;  // by name
    QList<ObjShape> shapes;
};

using Tokens = QList<QStringView>;

// The keywords the conversion reads, compared exactly (case-sensitive).
enum class Keyword { Vertex, Face, UseMaterial, NewMaterial, EndMaterial, Ka, Kd, Ks, D, Other };

Keyword keywordOf(QStringView token)
{
    switch (token.size()) {
    case 1:
        return token == u"v"   ? Keyword::Vertex
               : token == u"f" ? Keyword::Face
               : token == u"d" ? Keyword::D
                               : Keyword::Other;
    case 2:
        return token == u"Ka"   ? Keyword::Ka
               : token == u"Kd" ? Keyword::Kd
               : token == u"Ks" ? Keyword::Ks
                                : Keyword::Other;
    case 6:
        return token == u"usemtl"   ? Keyword::UseMaterial
               : token == u"newmtl" ? Keyword::NewMaterial
               : token == u"endmtl" ? Keyword::EndMaterial
                                    : Keyword::Other;
    default:
        return Keyword::Other;
    }
}

// One line that carries something: its keyword and all its tokens, the keyword included.
struct ObjLine
{
    Keyword keyword = Keyword::Other;
    Tokens tokens;
};

// A coordinate with exactly four decimals, never "-0.0000".
QString fixedFour(double value)
{
    QString text = QString::number(value, 'f', 4);
    if (text == QLatin1String("-0.0000"))
        text = QStringLiteral("0.0000");
    return text;
}

// General notation with at most six significant digits ("0.5", "-1.25", "1e-07"), never "-0".
QString general(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 6);
}

// A vertex coordinate token: unreadable or non-finite text counts as 0.
double coordinate(QStringView token)
{
    double value = 0.0;
    return Exporter3DModel::readFiniteNumber(token, &value) ? value : 0.0;
}

bool isFiniteNumber(const QString &token)
{
    double value = 0.0;
    return Exporter3DModel::readFiniteNumber(token, &value);
}

QStringList valuesAfterKeyword(const Tokens &tokens)
{
    QStringList values;
    values.reserve(tokens.size() - 1);
    for (qsizetype i = 1; i < tokens.size(); ++i)
        values.append(tokens.at(i).toString());
    return values;
}

// The lines that carry something: trimmed, without empty lines and "#" comments, split at
// spaces. The views point into `text`, which must outlive the result.
QList<ObjLine> tokenize(const QString &text)
{
    QList<ObjLine> lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        ObjLine entry;
        entry.tokens = line.split(u' ', Qt::SkipEmptyParts);
        entry.keyword = keywordOf(entry.tokens.at(0));
        lines.append(entry);
    }
    return lines;
}

void readMaterials(const QList<ObjLine> &lines, ObjModel &model)
{
    QString name;
    ObjMaterial material;
    bool inside = false;
    auto store = [&] {
        if (!name.isEmpty() && !material.isEmpty())
            model.materials.insert(name, material); // a later block of the same name wins
    };

    for (const ObjLine &line : lines) {
        const Tokens &tokens = line.tokens;
        const Keyword keyword = line.keyword;
        if (keyword == Keyword::NewMaterial) {
            store();
            name = tokens.size() > 1 ? tokens.at(1).toString() : QString();
            material = ObjMaterial();
            inside = true;
        } else if (!inside) {
            continue;
        } else if (keyword == Keyword::EndMaterial) {
            store();
            name.clear();
            material = ObjMaterial();
            inside = false;
        } else if (keyword == Keyword::Ka) {
            material.ambientColor = valuesAfterKeyword(tokens);
        } else if (keyword == Keyword::Kd) {
            material.diffuseColor = valuesAfterKeyword(tokens);
        } else if (keyword == Keyword::Ks) {
            material.specularColor = valuesAfterKeyword(tokens);
        } else if (keyword == Keyword::D && tokens.size() > 1) {
            material.transparency = tokens.at(1).toString();
        }
    }
    store();
}

// Reads the vertices, scales them to VRML units and moves the model so that it is centred on
// its footprint in x and y and its lowest point is at z = 0. That is how EasyEDA seats a
// model: its OBJ files are drawn about their own origin (C1027's 0603 bead spans -0.25 to
// 0.25 mm in z, C3116's fuse -2.6 to 2.6 mm), and the board shows the body's underside on
// the board's top, raised or sunk by the SVGNODE's z. Returns the point string of every
// vertex, by vertex number.
QStringList readVertices(const QList<ObjLine> &lines, ObjModel &model)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    double minX = inf, maxX = -inf, minY = inf, maxY = -inf, minZ = inf;
    for (const ObjLine &line : lines) {
        const Tokens &tokens = line.tokens;
        if (line.keyword != Keyword::Vertex || tokens.size() < 4)
            continue;
        const std::array<double, 3> vertex{coordinate(tokens.at(1)) / kMmPerUnit,
                                           coordinate(tokens.at(2)) / kMmPerUnit,
                                           coordinate(tokens.at(3)) / kMmPerUnit};
        minX = std::min(minX, vertex[0]);
        maxX = std::max(maxX, vertex[0]);
        minY = std::min(minY, vertex[1]);
        maxY = std::max(maxY, vertex[1]);
        minZ = std::min(minZ, vertex[2]);
        model.vertices.append(vertex);
    }

    double shiftX = 0.0, shiftY = 0.0, shiftZ = 0.0;
    if (!model.vertices.isEmpty()) {
        shiftX = (minX + maxX) / 2.0;
        shiftY = (minY + maxY) / 2.0;
        shiftZ = minZ;
    }

    QStringList points;
    points.reserve(model.vertices.size());
    for (std::array<double, 3> &vertex : model.vertices) {
        vertex[0] -= shiftX;
        vertex[1] -= shiftY;
        vertex[2] -= shiftZ;
        points.append(fixedFour(vertex[0]) + QLatin1Char(' ') + fixedFour(vertex[1]) +
                      QLatin1Char(' ') + fixedFour(vertex[2]));
    }
    return points;
}

void readShapes(const QList<ObjLine> &lines, const QStringList &vertexPoints, ObjModel &model)
{
    const QString missingVertex = QStringLiteral("0 0 0");
    ObjShape shape;
    shape.materialId = QStringLiteral("default");
    QHash<int, int> localIndex; // OBJ vertex number (0-based) -> shape-local index

    for (const ObjLine &line : lines) {
        const Tokens &tokens = line.tokens;
        if (line.keyword == Keyword::UseMaterial) {
            if (!shape.points.isEmpty())
                model.shapes.append(shape);
            shape = ObjShape();
            shape.materialId = tokens.size() > 1 ? tokens.at(1).toString() : QString();
            localIndex.clear();
        } else if (line.keyword == Keyword::Face) {
            QList<int> face;
            face.reserve(tokens.size());
            for (qsizetype i = 1; i < tokens.size(); ++i) {
                bool ok = false;
                const int number = Exporter3DModel::objVertexNumber(tokens.at(i), &ok);
                const int vertex = ok ? number - 1 : -1;

                const auto known = localIndex.constFind(vertex);
                if (known != localIndex.cend()) {
                    face.append(known.value());
                    continue;
                }
                const bool exists = vertex >= 0 && vertex < vertexPoints.size();
                shape.points.append(exists ? vertexPoints.at(vertex) : missingVertex);
                const int local = int(shape.points.size()) - 1;
                localIndex.insert(vertex, local);
                face.append(local);
            }
            face.append(-1);
            shape.coordIndex.append(face);
        }
    }
    if (!shape.points.isEmpty())
        model.shapes.append(shape);
}

ObjModel readObj(const QByteArray &objText)
{
    const QString text = QString::fromUtf8(objText);
    const QList<ObjLine> lines = tokenize(text);
    ObjModel model;
    readMaterials(lines, model);
    const QStringList vertexPoints = readVertices(lines, model);
    readShapes(lines, vertexPoints, model);
    return model;
}

// The three colour values as the OBJ gave them. The values go into the VRML text unchanged,
// so anything but three readable finite numbers (which could break the file or add nodes to
// it) gives the default colour instead.
QString colourValues(const std::optional<QStringList> &colour, const QString &fallback)
{
    if (!colour || colour->size() < 3)
        return fallback;
    for (int i = 0; i < 3; ++i) {
        if (!isFiniteNumber(colour->at(i)))
            return fallback;
    }
    return colour->at(0) + QLatin1Char(' ') + colour->at(1) + QLatin1Char(' ') + colour->at(2);
}

// The OBJ "d" value, unchanged: EasyEDA writes "d 0.0" on solid bodies, so it already is a
// transparency.
QString transparencyValue(const std::optional<QString> &transparency)
{
    if (!transparency || !isFiniteNumber(*transparency))
        return QStringLiteral("0");
    return *transparency;
}

void appendShape(QString &out, const ObjShape &shape, const ObjMaterial &material)
{
    const QLatin1String newline("\n");
    out += CORVANE_FOR_DATA(QLatin1String("Shape {\n"
                                          "  appearance Appearance {\n"
                                          "    material Material {\n"
                                          "      diffuseColor "));
    out += colourValues(material.diffuseColor, QStringLiteral("0.8 0.8 0.8"));
    out += QLatin1String("\n      specularColor ");
    out += colourValues(material.specularColor, QStringLiteral("0.2 0.2 0.2"));
    out += QLatin1String("\n      ambientIntensity 0.2\n      transparency ");
    out += transparencyValue(material.transparency);
    out += CORVANE_FOR_DATA(QLatin1String("\n      shininess 0.5\n"
                                          "    }\n"
                                          "  }\n"
                                          "  geometry IndexedFaceSet {\n"
                                          "    ccw TRUE\n"
                                          "    solid FALSE\n"
                                          "    coord DEF co Coordinate {\n"
                                          "      point [\n"));
    const QLatin1String indent("        ");
    for (const QString &point : shape.points) {
        out += indent;
        out += point;
        out += QLatin1String(",\n");
    }
    // The last point once more (shapes always hold at least one point).
    out += indent;
    out += shape.points.constLast();
    out += QLatin1String(",\n");
    out += QLatin1String("      ]\n"
                         "    }\n"
                         "    coordIndex [\n");
    for (const QList<int> &face : shape.coordIndex) {
        out += indent;
        for (int index : face) {
            out += QString::number(index);
            out += QLatin1Char(' ');
        }
        out += newline;
    }
    out += QLatin1String("    ]\n"
                         "  }\n"
                         "}\n");
}

// Without faces: the vertices alone, placed by the model's own offset and rotation.
void appendTransformedShape(QString &out, const ObjModel &obj, const Model3DIr &model)
{
    const QLatin1Char space(' ');
    out += QLatin1String("Transform {\n  translation ");
    out += general(model.offsetX) + space + general(model.offsetY) + space + general(model.offsetZ);
    out += QLatin1String("\n  rotation ");
    out += general(model.rotationX) + space + general(model.rotationY) + space +
           general(model.rotationZ) + QLatin1String(" 1");
    out += CORVANE_FOR_DATA(QLatin1String("\n  scale 1 1 1\n"
                                          "  children [\n"
                                          "    Shape {\n"
                                          "      appearance Appearance {\n"
                                          "        material Material {\n"
                                          "          diffuseColor 0.8 0.8 0.8\n"
                                          "          specularColor 0.2 0.2 0.2\n"
                                          "          ambientIntensity 0.2\n"
                                          "          shininess 0.2\n"
                                          "        }\n"
                                          "      }\n"
                                          "      geometry IndexedFaceSet {\n"
                                          "        coord Coordinate {\n"
                                          "          point [\n"));
    for (const std::array<double, 3> &vertex : obj.vertices) {
        out += QLatin1String("          ");
        out += general(vertex[0]) + space + general(vertex[1]) + space + general(vertex[2]);
        out += QLatin1Char('\n');
    }
    out += QLatin1String("          ]\n"
                         "        }\n"
                         "        coordIndex [\n"
                         "        ]\n"
                         "      }\n"
                         "    }\n"
                         "  ]\n"
                         "}\n");
}

QJsonArray stringsToJson(const QStringList &values)
{
    return QJsonArray::fromStringList(values);
}

} // namespace

QJsonObject Exporter3DModel::parseObjData(const QByteArray &objText)
{
    const ObjModel model = readObj(objText);

    QJsonArray vertices;
    for (const std::array<double, 3> &vertex : model.vertices)
        vertices.append(QJsonArray{vertex[0], vertex[1], vertex[2]});

    QJsonObject materials;
    for (auto it = model.materials.cbegin(); it != model.materials.cend(); ++it) {
        const ObjMaterial &material = it.value();
        QJsonObject entry;
        if (material.ambientColor)
            entry.insert(QStringLiteral("ambientColor"), stringsToJson(*material.ambientColor));
        if (material.diffuseColor)
            entry.insert(QStringLiteral("diffuseColor"), stringsToJson(*material.diffuseColor));
        if (material.specularColor)
            entry.insert(QStringLiteral("specularColor"), stringsToJson(*material.specularColor));
        if (material.transparency)
            entry.insert(QStringLiteral("transparency"), *material.transparency);
        materials.insert(it.key(), entry);
    }

    QJsonArray shapes;
    for (const ObjShape &shape : model.shapes) {
        QJsonArray coordIndex;
        for (const QList<int> &face : shape.coordIndex) {
            QJsonArray indices;
            for (int index : face)
                indices.append(index);
            coordIndex.append(indices);
        }
        shapes.append(QJsonObject{{QStringLiteral("materialId"), shape.materialId},
                                  {QStringLiteral("points"), stringsToJson(shape.points)},
                                  {QStringLiteral("coordIndex"), coordIndex}});
    }

    return QJsonObject{{QStringLiteral("vertices"), vertices},
                       {QStringLiteral("materials"), materials},
                       {QStringLiteral("shapes"), shapes}};
}

QString Exporter3DModel::generateWrlContent(const Model3DIr &model, const QByteArray &objText)
{
    const ObjModel obj = readObj(objText);

    QString out;
    out.reserve(objText.size() * 2 + 1024);
    out += CORVANE_FOR_DATA(
        QLatin1String("#VRML V2.0 utf8\n# 3D model generated by Corvane (https://"));
    out += AppInfo::organizationDomain;
    out += QLatin1String(")\n\n");

    if (obj.shapes.isEmpty()) {
        appendTransformedShape(out, obj, model);
        return out;
    }
    const ObjMaterial defaults;
    for (const ObjShape &shape : obj.shapes)
        appendShape(out, shape, obj.materials.value(shape.materialId, defaults));
    return out;
}

} // namespace Corvane
