/*
 * Converts OBJ text to VRML through Exporter3DModel and checks the outcome by parsing it again
 * with two small readers written here. VrmlReader turns the produced text into a node tree, and
 * readShapes reduces that tree to points, faces and material strings. readObjFile reads the source
 * OBJ separately, so an error in the exporter's own parser cannot hide itself. Saved models are
 * compared corner by corner, while small hand-written inputs pin down single rules on the
 * intermediate JSON or on the exact text. Expected JSON goes through quoted and compact, so both
 * sides of a comparison are serialised alike.
 */
#include "export/core/Exporter3DModel.h"

#include "support/JsonTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <limits>
#include <vector>

using namespace Corvane;

namespace {

// ---------------------------------------------------------------------------------------------
// A reader of the VRML 2.0 subset that KiCad's model loader needs from us: nodes with an
// optional DEF name, fields holding a node, a bracketed list of nodes or of numbers, or scalar
// values (numbers, TRUE, FALSE). Comments run from "#" to the end of the line; commas are
// white space.

struct VrmlNode;

// Scalars and nodes are never both filled: readValue refuses a mixed list. Both are empty for "[
// ]", which is how an empty point list looks to the callers.
struct VrmlValue
{
    QStringList scalars;         // numbers and TRUE/FALSE, as written
    // VrmlNode is still incomplete here. std::vector accepts an incomplete element type as a
    // member since C++17, which is what lets the two structs contain each other.
    std::vector<VrmlNode> nodes; // a node value, or the nodes of a list
};

struct VrmlNode
{
    QString type;
    QString def;
    // Keyed by field name, so the order of fields in the text is lost. readNode rejects a repeated
    // name before inserting, so nothing is silently overwritten.
    QMap<QString, VrmlValue> fields;

    // Gives null when the field is missing, holds scalars, or is a list with any number of nodes
    // other than one, so callers test one pointer for all these cases. The pointer refers into
    // this node's own map and is valid as long as the node is neither changed nor destroyed.
    const VrmlNode *child(const QString &field) const
    {
        const auto it = fields.constFind(field);
        return it == fields.cend() || it->nodes.size() != 1 ? nullptr : &it->nodes.front();
    }
    QStringList scalars(const QString &field) const { return fields.value(field).scalars; }
};

// Works in two stages: the constructor splits the whole text into tokens, then read() runs a
// recursive descent over them with one token of lookahead. An object is good for one read(),
// because the position and the first error are kept in members.
class VrmlReader
{
public:
    explicit VrmlReader(const QString &text)
    {
        QString token;
        // Ends the token being collected. It does nothing when there is none, so runs of spaces,
        // commas and brackets leave no empty tokens; the parser relies on that, since it takes an
        // empty string as the end of the input.
        auto flush = [&] {
            if (!token.isEmpty())
                m_tokens.append(token);
            token.clear();
        };
        bool comment = false;
        for (const QChar c : text) {
            if (comment) {
                // The newline that ends the comment is swallowed with it. That loses nothing,
                // because the token before the "#" has already been flushed. The "#VRML V2.0 utf8"
                // header disappears in the same way, so the tests check it on the raw bytes.
                comment = c != QLatin1Char('\n');
                continue;
            }
            if (c == QLatin1Char('#')) {
                flush();
                comment = true;
            } else if (c.isSpace() || c == QLatin1Char(',')) {
                flush();
            } else if (QStringLiteral("{}[]").contains(c)) {
                // A bracket is a token of its own even without spaces around it: "Shape{a" becomes
                // "Shape", "{", "a".
                flush();
                m_tokens.append(QString(c));
            } else {
                token += c;
            }
        }
        // A last token with no white space after it would be lost without this.
        flush();
    }

    // The top-level nodes; false with `error` set when the text does not parse.
    bool read(std::vector<VrmlNode> *nodes, QString *error)
    {
        // Every failing path through readNode sets m_error, so the loop stops at the first bad
        // node. Nodes read before it stay in the output list even though the result is false.
        while (m_pos < m_tokens.size() && m_error.isEmpty()) {
            VrmlNode node;
            if (readNode(&node))
                nodes->push_back(node);
        }
        *error = m_error;
        return m_error.isEmpty();
    }

private:
    static bool isNumber(const QString &token)
    {
        bool ok = false;
        token.toDouble(&ok);
        return ok;
    }
    static bool isName(const QString &token) { return !token.isEmpty() && token.at(0).isLetter(); }
    // An empty string means the tokens have run out. It is neither a name nor a number nor a
    // bracket, so the parsing methods end in an error there instead of looping.
    QString peek() const { return m_pos < m_tokens.size() ? m_tokens.at(m_pos) : QString(); }
    QString take() { return m_pos < m_tokens.size() ? m_tokens.at(m_pos++) : QString(); }
    bool fail(const QString &what)
    {
        // The first message is kept, so a caller further up that also fails cannot cover the
        // original cause. Returning false lets callers write "return fail(...)".
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 at token %2 (\"%3\")").arg(what).arg(m_pos).arg(peek());
        return false;
    }
    bool expect(const QString &token)
    {
        // The token is consumed even when it does not match. There is no backtracking, as an error
        // ends the whole read.
        if (take() != token)
            return fail(QStringLiteral("expected \"%1\"").arg(token));
        return true;
    }

    // Reads an optional DEF with its name, a type, then field and value pairs up to the closing
    // brace. For "coord DEF co Coordinate { point [ ... ] }", readValue has already been handed
    // the part after "coord", and this method yields def "co", type "Coordinate" and the field
    // "point".
    bool readNode(VrmlNode *node)
    {
        if (peek() == QLatin1String("DEF")) {
            take();
            node->def = take();
            if (!isName(node->def))
                return fail(QStringLiteral("bad DEF name"));
        }
        node->type = take();
        if (!isName(node->type))
            return fail(QStringLiteral("expected a node type"));
        if (!expect(QStringLiteral("{")))
            return false;
        // If the text ends before the brace, peek() and take() return empty strings, isName
        // refuses the field name and the loop ends with an error.
        while (peek() != QLatin1String("}")) {
            const QString field = take();
            if (!isName(field))
                return fail(QStringLiteral("expected a field name"));
            if (node->fields.contains(field))
                return fail(QStringLiteral("repeated field"));
            VrmlValue value;
            if (!readValue(&value))
                return false;
            node->fields.insert(field, value);
        }
        return expect(QStringLiteral("}"));
    }

    // Decides by the next token alone: a bracket opens a list, TRUE or FALSE is a single scalar, a
    // number starts a run of numbers, and anything else must be a node. It calls readNode for
    // nested nodes, and readNode calls it back for their fields.
    bool readValue(VrmlValue *value)
    {
        const QString next = peek();
        if (next == QLatin1String("[")) {
            take();
            while (peek() != QLatin1String("]")) {
                // Gives a missing "]" its own message; without the test, the end of the text would
                // be reported as a bad node type.
                if (m_pos >= m_tokens.size())
                    return fail(QStringLiteral("unclosed list"));
                if (isNumber(peek())) {
                    value->scalars.append(take());
                } else {
                    VrmlNode node;
                    if (!readNode(&node))
                        return false;
                    value->nodes.push_back(node);
                }
            }
            take();
            // A list is read as a whole before its contents are judged. An empty list passes,
            // which a model without geometry needs.
            return value->scalars.isEmpty() || value->nodes.empty()
                       ? true
                       : fail(QStringLiteral("mixed list"));
        }
        // This must come before the attempt at a node, because TRUE and FALSE begin with a letter
        // and would pass isName as a node type.
        if (next == QLatin1String("TRUE") || next == QLatin1String("FALSE")) {
            value->scalars.append(take());
            return true;
        }
        if (isNumber(next)) {
            // Nothing marks the end of an unbracketed value, so all numbers up to the next name or
            // bracket belong to it: "diffuseColor 1 0 0 specularColor" gives three scalars and
            // leaves "specularColor" for readNode.
            while (isNumber(peek()))
                value->scalars.append(take());
            return true;
        }
        VrmlNode node;
        if (!readNode(&node))
            return false;
        value->nodes.push_back(node);
        return true;
    }

    QStringList m_tokens;
    qsizetype m_pos = 0;
    QString m_error;
};

// One shape as KiCad would read it.
struct ReadShape
{
    // Kept as text, so the tests can demand the very digits of the OBJ and not just an equal
    // value.
    QStringList diffuse, specular, transparency;
    QList<std::array<double, 3>> points;
    QList<QList<int>> faces; // without the closing -1
};

// The value is appended before it is checked, so the list is to be thrown away when the result is
// false.
bool toNumbers(const QStringList &scalars, QList<double> *numbers)
{
    for (const QString &scalar : scalars) {
        bool ok = false;
        numbers->append(scalar.toDouble(&ok));
        if (!ok)
            return false;
    }
    return true;
}

// Reads our VRML output back: every top-level node must be a Shape with a Material and an
// IndexedFaceSet whose indices stay inside its point list.
bool readShapes(const QByteArray &wrl, QList<ReadShape> *shapes, QString *error)
{
    std::vector<VrmlNode> nodes;
    VrmlReader reader(QString::fromUtf8(wrl));
    if (!reader.read(&nodes, error))
        return false;
    // A shape is added to the output after all its checks have passed. On an error the shapes
    // before it remain there, so the result must be tested before the list is used.
    for (const VrmlNode &shape : nodes) {
        const VrmlNode *appearance = shape.child(QStringLiteral("appearance"));
        const VrmlNode *material =
            appearance ? appearance->child(QStringLiteral("material")) : nullptr;
        const VrmlNode *geometry = shape.child(QStringLiteral("geometry"));
        const VrmlNode *coord = geometry ? geometry->child(QStringLiteral("coord")) : nullptr;
        // The null tests stand before the type tests that dereference the same pointers, and the
        // order must stay so. A top-level Transform fails here, so this reader suits output for
        // models with faces.
        if (shape.type != QLatin1String("Shape") || !material || !geometry || !coord ||
            material->type != QLatin1String("Material") ||
            geometry->type != QLatin1String("IndexedFaceSet") ||
            coord->type != QLatin1String("Coordinate")) {
            *error = QStringLiteral("unexpected node structure in a %1").arg(shape.type);
            return false;
        }
        ReadShape read;
        read.diffuse = material->scalars(QStringLiteral("diffuseColor"));
        read.specular = material->scalars(QStringLiteral("specularColor"));
        read.transparency = material->scalars(QStringLiteral("transparency"));

        QList<double> numbers;
        // A count that does not divide by three is refused first; the loop below reads three
        // numbers per step and would otherwise run past the end.
        if (!toNumbers(coord->scalars(QStringLiteral("point")), &numbers) ||
            numbers.size() % 3 != 0) {
            *error = QStringLiteral("point list is not a list of triples");
            return false;
        }
        for (qsizetype i = 0; i < numbers.size(); i += 3)
            read.points.append({numbers.at(i), numbers.at(i + 1), numbers.at(i + 2)});

        QList<int> face;
        // The points have to be read before this loop, as the range check compares against their
        // number. "0 1 2 -1 2 1 3 -1" gives the two faces {0, 1, 2} and {2, 1, 3}.
        for (const QString &index : geometry->scalars(QStringLiteral("coordIndex"))) {
            const int value = index.toInt();
            if (value == -1) {
                read.faces.append(face);
                face.clear();
            } else if (value < 0 || value >= read.points.size()) {
                *error = QStringLiteral("index %1 outside the point list").arg(value);
                return false;
            } else {
                face.append(value);
            }
        }
        // Corners left over after the last -1 mean an unclosed face, which is an error here and
        // not an implied end.
        if (!face.isEmpty()) {
            *error = QStringLiteral("face without -1");
            return false;
        }
        shapes->append(read);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// What the OBJ says, read independently of the code under test.

struct ObjFace
{
    QString material;
    QList<int> vertices; // 0-based
};

struct ObjMaterialTokens
{
    QStringList diffuse, specular;
    QString d;
};

struct ObjFile
{
    QList<std::array<double, 3>> vertices; // as written, millimetres
    QList<ObjFace> faces;
    QHash<QString, ObjMaterialTokens> materials;
};

// Expects well-formed lines, such as three coordinates after "v", and does no checking of its own,
// so it is for the saved models and not for the broken inputs of the other tests.
ObjFile readObjFile(const QByteArray &bytes)
{
    ObjFile obj;
    // The name the converter gives to faces before the first usemtl, as the rows of
    // shapesOfSmallModels show.
    QString material = QStringLiteral("default");
    QString block;
    for (const QByteArray &raw : bytes.split('\n')) {
        const QStringList tokens =
            QString::fromUtf8(raw).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (tokens.isEmpty())
            continue;
        const QString &key = tokens.first();
        if (key == QLatin1String("v"))
            obj.vertices.append(
                {tokens.at(1).toDouble(), tokens.at(2).toDouble(), tokens.at(3).toDouble()});
        else if (key == QLatin1String("newmtl"))
            block = tokens.at(1);
        else if (key == QLatin1String("endmtl"))
            block.clear();
        else if (key == QLatin1String("Kd"))
            obj.materials[block].diffuse = tokens.mid(1);
        else if (key == QLatin1String("Ks"))
            obj.materials[block].specular = tokens.mid(1);
        else if (key == QLatin1String("d"))
            obj.materials[block].d = tokens.at(1);
        else if (key == QLatin1String("usemtl"))
            material = tokens.at(1);
        else if (key == QLatin1String("f")) {
            ObjFace face{material, {}};
            // Takes the vertex number before the first slash and makes it 0-based: "3/7/2" becomes
            // 2.
            for (const QString &reference : tokens.mid(1))
                face.vertices.append(reference.section(QLatin1Char('/'), 0, 0).toInt() - 1);
            obj.faces.append(face);
        }
    }
    return obj;
}

// A file that cannot be opened looks like an empty one, so callers have to check the content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The expectation is wrapped in an object under the key x, so the value handed back can be an
// array or an object.
QJsonValue quoted(const char *json)
{
    return Test::parseQuotedJson(json).value(QStringLiteral("x"));
}

// A value that is neither array nor object comes out as "{}". QJsonObject keeps its keys sorted,
// so the order in which an expectation lists them does not matter.
QString compact(const QJsonValue &value)
{
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

// The EasyEDA OBJ to VRML 2.0 conversion, read back the way KiCad reads the files.
class TestExporter3DModelVrml : public QObject
{
    Q_OBJECT

private slots:
    // A writer must not depend on the user's locale: run everything with decimal commas.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // Qt Test runs a slot once for each row its _data partner adds, and QFETCH finds the values by
    // column name and type, so both must agree between the two.
    void fixturesConvertToTheSameGeometry_data();
    void fixturesConvertToTheSameGeometry();
    void shapesOfSmallModels_data();
    void shapesOfSmallModels();
    void embeddedMaterials_data();
    void embeddedMaterials();
    void wholeFile();
    void modelWithoutFacesIsPlacedByItsRecord();
    void emptyObjGivesAnEmptyShape();
    void colourTextThatIsNoNumberTakesTheDefault();
};

void TestExporter3DModelVrml::fixturesConvertToTheSameGeometry_data()
{
    // Every saved model, found at run time, so that a model added later is covered too.
    QTest::addColumn<QString>("name");
    const QStringList names = QDir(Test::fixturePath(QStringLiteral("easyeda")))
                                  .entryList({QStringLiteral("*.obj")}, QDir::Files, QDir::Name);
    // A wrong path or an emptied folder gives an empty list; this makes it a failure instead of a
    // test that checks no model.
    QVERIFY(names.size() >= 3);
    for (const QString &name : names)
        QTest::addRow("%s", qPrintable(name)) << name;
}

// Rebuilds the expected position of every corner from the OBJ and compares it with what was
// written. The writer may renumber points, so corners are compared by position and not by index.
void TestExporter3DModelVrml::fixturesConvertToTheSameGeometry()
{
    QFETCH(QString, name);
    const QByteArray objBytes = readFile(Test::fixturePath(QStringLiteral("easyeda/") + name));
    QVERIFY(!objBytes.isEmpty());
    const ObjFile obj = readObjFile(objBytes);
    QVERIFY(!obj.vertices.isEmpty());
    QVERIFY(!obj.faces.isEmpty());
    QVERIFY(Exporter3DModel::isValidObjData(objBytes));
    QVERIFY(!Exporter3DModel::isValidStepData(objBytes));
    QVERIFY(!Exporter3DModel::isValidWrlData(objBytes));

    // Written to disk and read back, as KiCad gets it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("model.wrl"));
    Model3DIr model;
    model.name = name;
    model.objText = QString::fromUtf8(objBytes);
    // Deliberately not zero, so that a placement leaking into the points would shift every
    // coordinate and show up below.
    model.offsetX = 12.5; // placement belongs to the footprint, never to the faces
    model.rotationZ = 180;
    QVERIFY(Exporter3DModel().exportToWrl(model, path));
    const QByteArray wrl = readFile(path);

    QVERIFY(wrl.startsWith("#VRML V2.0 utf8\n"));
    QVERIFY(Exporter3DModel::isValidWrlData(wrl));
    // With faces present the offset and rotation are left out altogether. A model without faces
    // does get a Transform, see modelWithoutFacesIsPlacedByItsRecord.
    QVERIFY(!wrl.contains("Transform"));
    QList<ReadShape> shapes;
    QString error;
    QVERIFY2(readShapes(wrl, &shapes, &error), qPrintable(error));

    // The model is scaled to 2.54 mm units, centred in x and y, lowered onto z = 0 when it
    // floats above it.
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The bounds start at opposite infinities, so the first vertex sets them all. They run over
    // every vertex, also those no face uses, because the converter centres on all of them.
    double minX = inf, maxX = -inf, minY = inf, maxY = -inf, minZ = inf;
    for (const auto &v : obj.vertices) {
        minX = qMin(minX, v[0] / 2.54);
        maxX = qMax(maxX, v[0] / 2.54);
        minY = qMin(minY, v[1] / 2.54);
        maxY = qMax(maxY, v[1] / 2.54);
        minZ = qMin(minZ, v[2] / 2.54);
    }
    // minZ is subtracted whatever its sign, so a model reaching below zero is raised just as a
    // floating one is lowered. An x range of 0 to 10 units gives a shift of 5 and ends up as -5 to
    // 5.
    const std::array<double, 3> shift{(minX + maxX) / 2, (minY + maxY) / 2, minZ};

    // Every face of the OBJ, in order, with the same corners and its own material.
    qsizetype faceCount = 0;
    for (const ReadShape &shape : std::as_const(shapes))
        faceCount += shape.faces.size();
    // Equal totals, together with the check that no shape is empty, keep objFace inside obj.faces
    // in the loop that follows.
    QCOMPARE(faceCount, obj.faces.size());

    qsizetype objFace = 0;
    for (const ReadShape &shape : std::as_const(shapes)) {
        QVERIFY(!shape.faces.isEmpty());
        // The first face names the material for the whole shape, and each later face of the shape
        // is held against it.
        const QString material = obj.faces.at(objFace).material;
        const ObjMaterialTokens tokens = obj.materials.value(material);
        // Compared as text, and limited to three values because the parser may hold more. A saved
        // model has to define Kd, Ks and d for each material it uses, or the writer's defaults
        // would appear here and not match.
        QCOMPARE(shape.diffuse, tokens.diffuse.mid(0, 3));
        QCOMPARE(shape.specular, tokens.specular.mid(0, 3));
        QCOMPARE(shape.transparency, QStringList{tokens.d}); // "0.0": solid, as EasyEDA means it

        QSet<int> used;
        for (const QList<int> &face : shape.faces) {
            // Moved on at once, so the failure message counts faces from 1, while corners and axes
            // count from 0.
            const ObjFace &source = obj.faces.at(objFace++);
            QCOMPARE(source.material, material);
            QCOMPARE(face.size(), source.vertices.size());
            for (qsizetype k = 0; k < face.size(); ++k) {
                const auto &point = shape.points.at(face.at(k));
                const auto &vertex = obj.vertices.at(source.vertices.at(k));
                for (int axis = 0; axis < 3; ++axis) {
                    const double expected = vertex[axis] / 2.54 - shift[axis];
                    // Points are written with four decimals, so rounding can move a value by up to
                    // 0.00005; the extra 1e-9 covers floating-point error in the expected value.
                    QVERIFY2(qAbs(point[axis] - expected) <= 0.00005 + 1e-9,
                             qPrintable(QStringLiteral("face %1 corner %2 axis %3: %4 != %5")
                                            .arg(objFace)
                                            .arg(k)
                                            .arg(axis)
                                            .arg(point[axis])
                                            .arg(expected)));
                }
                used.insert(face.at(k));
            }
        }
        // Only the points the faces use, and the last one written once more.
        QCOMPARE(shape.points.size(), used.size() + 1);
        QCOMPARE(shape.points.last(), shape.points.at(shape.points.size() - 2));
    }

    // The lowest point, as the footprint stage asks for it: of the OBJ in VRML units, of the
    // VRML in millimetres.
    QVERIFY(qAbs(Exporter3DModel::objMinZ(objBytes) - minZ) < 1e-12);
    // shift[2] is minZ itself, so this comes to 0: the written model stands on the board. The
    // tolerance of 0.001 mm leaves room for the rounding of the text, at most 0.00005 * 2.54 =
    // 0.000127 mm.
    const double expectedBottom = (minZ - shift[2]) * 2.54;
    QVERIFY(qAbs(Exporter3DModel::wrlMinZ(wrl) - expectedBottom) < 0.001);
}

// Points are expected as finished strings with four decimals and faces with their closing -1,
// which is the form parseObjData hands on to the VRML text.
void TestExporter3DModelVrml::shapesOfSmallModels_data()
{
    QTest::addColumn<QByteArray>("obj");
    QTest::addColumn<QString>("expectedShapes");

    // 25.4 / 2.54 = 10 units wide, so the centre is 5 and the ends land at -5 and 5.
    QTest::addRow("centred in x and y")
        << QByteArray("v 0 0 0\nv 25.4 0 0\nf 1 2 1\n")
        << compact(quoted("{'x':[{'materialId':'default','points':['-5.0000 0.0000 0.0000',"
                          "'5.0000 0.0000 0.0000'],'coordIndex':[[0,1,0,-1]]}]}"));
    // The heights become 1 and 2 units; less the lowest, 1, they are 0 and 1.
    QTest::addRow("floating model lowered onto z = 0")
        << QByteArray("v 0 0 2.54\nv 0 0 5.08\nf 1 2 2\n")
        << compact(quoted("{'x':[{'materialId':'default','points':['0.0000 0.0000 0.0000',"
                          "'0.0000 0.0000 1.0000'],'coordIndex':[[0,1,1,-1]]}]}"));
    // EasyEDA draws models about their own origin and seats their underside on the board.
    QTest::addRow("model reaching below zero raised onto z = 0")
        << QByteArray("v 0 0 -2.54\nv 0 0 2.54\nf 1 2 1\n")
        << compact(quoted("{'x':[{'materialId':'default','points':['0.0000 0.0000 0.0000',"
                          "'0.0000 0.0000 2.0000'],'coordIndex':[[0,1,0,-1]]}]}"));
    // The fourth vertex is named by no face, so it gets no point.
    QTest::addRow("texture and normal references")
        << QByteArray("v -2.54 0 0\nv 2.54 0 0\nv 0 0 0\nv 0 0 0\nf 1/1/1 2/2/2 3/3/3\n")
        << compact(quoted("{'x':[{'materialId':'default','points':['-1.0000 0.0000 0.0000',"
                          "'1.0000 0.0000 0.0000','0.0000 0.0000 0.0000'],"
                          "'coordIndex':[[0,1,2,-1]]}]}"));
    // A reference to a vertex that does not exist still gets a point, written "0 0 0" without
    // decimals, so the face keeps its corners. The three numbers give three points; they are not
    // merged although their text is the same.
    QTest::addRow("missing vertices")
        << QByteArray("v 0 0 0\nv 0 0 0\nv 0 0 0\nv 0 0 0\nf 5 6 7\n")
        << compact(quoted("{'x':[{'materialId':'default','points':['0 0 0','0 0 0','0 0 0'],"
                          "'coordIndex':[[0,1,2,-1]]}]}"));
    // Points are numbered by first use within a shape. The second face reuses points 2 and 1 and
    // adds vertex 4 as point 3; after usemtl the count starts at 0 again, so vertex 4 is point 0
    // there.
    QTest::addRow("shared corners, numbering restarts after usemtl")
        << QByteArray("v -2.54 0 0\nv 2.54 0 0\nv 0 2.54 0\nv 0 -2.54 0\n"
                      "f 1 2 3\nf 3 2 4\nusemtl m\nf 4 3 1\n")
        << compact(quoted("{'x':[{'materialId':'default','points':['-1.0000 0.0000 0.0000',"
                          "'1.0000 0.0000 0.0000','0.0000 1.0000 0.0000',"
                          "'0.0000 -1.0000 0.0000'],'coordIndex':[[0,1,2,-1],[2,1,3,-1]]},"
                          "{'materialId':'m','points':['0.0000 -1.0000 0.0000',"
                          "'0.0000 1.0000 0.0000','-1.0000 0.0000 0.0000'],"
                          "'coordIndex':[[0,1,2,-1]]}]}"));
    // Both "x" corners share point 1, while "-1" gets point 2. A negative number is not counted
    // back from the end of the vertex list but handled like a missing vertex.
    QTest::addRow("comments, CR LF, unreadable and relative references")
        << QByteArray("# made by hand\r\n\r\nv 0 0 0\r\nf 1 x -1 x\r\n")
        << compact(quoted("{'x':[{'materialId':'default','points':['0.0000 0.0000 0.0000',"
                          "'0 0 0','0 0 0'],'coordIndex':[[0,1,2,1,-1]]}]}"));
    // Shows that all vertices must be gathered before any face is resolved; a single pass would
    // find none for this face.
    QTest::addRow("a face may name a vertex defined after it")
        << QByteArray("f 1 2 1\nv 0 0 0\nv 2.54 0 0\n")
        << compact(quoted("{'x':[{'materialId':'default','points':['-0.5000 0.0000 0.0000',"
                          "'0.5000 0.0000 0.0000'],'coordIndex':[[0,1,0,-1]]}]}"));
    // An infinity let through would make the centre infinite and spoil every point, not just its
    // own.
    QTest::addRow("unreadable coordinates count as 0")
        << QByteArray("v inf 0 0\nv 2.54 nan zero\nf 1 2 1\n")
        << compact(quoted("{'x':[{'materialId':'default','points':['-0.5000 0.0000 0.0000',"
                          "'0.5000 0.0000 0.0000'],'coordIndex':[[0,1,0,-1]]}]}"));
    // -0.0001 / 2.54 is about -0.00004, which plain rounding to four decimals would print as
    // "-0.0000".
    QTest::addRow("no negative zero")
        << QByteArray("v -0.0001 0 0\nv 0.0001 0 0\nf 1 2 1\n")
        << compact(quoted("{'x':[{'materialId':'default','points':['0.0000 0.0000 0.0000',"
                          "'0.0000 0.0000 0.0000'],'coordIndex':[[0,1,0,-1]]}]}"));
    // Shapes are started by faces and not by usemtl: a and c leave nothing behind. The three equal
    // corners share one point.
    QTest::addRow("material switches without faces make no shape")
        << QByteArray("v 0 0 0\nusemtl a\nusemtl b\nf 1 1 1\nusemtl c\n")
        << compact(quoted("{'x':[{'materialId':'b','points':['0.0000 0.0000 0.0000'],"
                          "'coordIndex':[[0,0,0,-1]]}]}"));
    QTest::addRow("vertices only") << QByteArray("v 1 2 3\n") << QStringLiteral("[]");
}

// Checks the intermediate JSON exactly, then the VRML text made from the same input by its counts
// of shapes, points and faces.
void TestExporter3DModelVrml::shapesOfSmallModels()
{
    QFETCH(QByteArray, obj);
    QFETCH(QString, expectedShapes);
    const QJsonObject parsed = Exporter3DModel::parseObjData(obj);
    QCOMPARE(compact(parsed.value(QStringLiteral("shapes"))), expectedShapes);

    const QJsonArray expected = QJsonDocument::fromJson(expectedShapes.toUtf8()).array();
    if (expected.isEmpty())
        return; // the transformed form, tested on its own

    // The same shapes reach the VRML text, read back.
    QList<ReadShape> shapes;
    QString error;
    const QByteArray wrl = Exporter3DModel::generateWrlContent(Model3DIr(), obj).toUtf8();
    QVERIFY2(readShapes(wrl, &shapes, &error), qPrintable(error));
    QCOMPARE(shapes.size(), expected.size());
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        const QJsonObject shape = expected.at(i).toObject();
        const QJsonArray points = shape.value(QStringLiteral("points")).toArray();
        // One more than in the JSON, because the text repeats the last point of each shape.
        QCOMPARE(shapes.at(i).points.size(), points.size() + 1);
        QCOMPARE(shapes.at(i).faces.size(),
                 shape.value(QStringLiteral("coordIndex")).toArray().size());
    }
}

void TestExporter3DModelVrml::embeddedMaterials_data()
{
    QTest::addColumn<QByteArray>("obj");
    QTest::addColumn<QString>("expectedMaterials");

    // These inputs have no vertices or faces; materials are collected without them.
    QTest::addRow("one block")
        << QByteArray("newmtl red\nKa 0.1 0.1 0.1\nKd 1 0 0\nKs 0.5 0.5 0.5\nd 1\nendmtl\n")
        << compact(quoted("{'x':{'red':{'ambientColor':['0.1','0.1','0.1'],"
                          "'diffuseColor':['1','0','0'],'specularColor':['0.5','0.5','0.5'],"
                          "'transparency':'1'}}}"));
    // The values of the second block stand in place of the first block's, and within the block the
    // last Kd counts.
    QTest::addRow("later block of the same name wins, repeated keyword replaces")
        << QByteArray("newmtl a\nKd 1 1 1\nendmtl\nnewmtl a\nKd 0 0 0\nKd 0.5 0.5 0.5\nendmtl\n")
        << compact(quoted("{'x':{'a':{'diffuseColor':['0.5','0.5','0.5']}}}"));
    // The lines before newmtl and the one after endmtl belong to no material, and no unnamed entry
    // is made for them.
    QTest::addRow("properties outside a block are ignored")
        << QByteArray("Kd 1 0 0\nd 0.5\nnewmtl a\nd 0.0\nendmtl\nKs 1 1 1\n")
        << compact(quoted("{'x':{'a':{'transparency':'0.0'}}}"));
    QTest::addRow("block without properties stores nothing")
        << QByteArray("newmtl empty\nendmtl\n") << QStringLiteral("{}");
    QTest::addRow("newmtl closes the block before it, the last block needs no endmtl")
        << QByteArray("newmtl a\nd 1\nnewmtl b\nd 0\n")
        << compact(quoted("{'x':{'a':{'transparency':'1'},'b':{'transparency':'0'}}}"));
    // Values stay strings, even a fourth one. Turning them into numbers here would lose spellings
    // such as "1e-1" and "+1".
    QTest::addRow("colour keeps every value as written")
        << QByteArray("newmtl a\nKd 0.25098039215686274 1e-1 +1 9\nendmtl\n")
        << compact(quoted("{'x':{'a':{'diffuseColor':['0.25098039215686274','1e-1','+1','9']}}}"));
}

void TestExporter3DModelVrml::embeddedMaterials()
{
    QFETCH(QByteArray, obj);
    QFETCH(QString, expectedMaterials);
    QCOMPARE(compact(Exporter3DModel::parseObjData(obj).value(QStringLiteral("materials"))),
             expectedMaterials);
}

// Pins the complete text for two shapes, including spaces and line ends, which the reading tests
// above do not see. Any change of layout or default values has to be made here as well.
void TestExporter3DModelVrml::wholeFile()
{
    // Both axes run from 0 to 1 unit, so the points lie at -0.5 and 0.5. The first face has no
    // material and shows the defaults; the second takes its diffuse colour and transparency from
    // red and keeps the default specular. The d value is copied as it stands, so "d 1" becomes
    // "transparency 1".
    const QByteArray obj = "v 0 0 0\n"
                           "v 2.54 0 0\n"
                           "v 0 2.54 0\n"
                           "newmtl red\n"
                           "Kd 1 0 0\n"
                           "d 1\n"
                           "endmtl\n"
                           "f 1// 2// 3//\n"
                           "usemtl red\n"
                           "f 3// 2// 1//\n";
    const QString expected = "#VRML V2.0 utf8\n"
                             "# 3D model generated by Corvane (https://corvane.app)\n"
                             "\n"
                             "Shape {\n"
                             "  appearance Appearance {\n"
                             "    material Material {\n"
                             "      diffuseColor 0.8 0.8 0.8\n"
                             "      specularColor 0.2 0.2 0.2\n"
                             "      ambientIntensity 0.2\n"
                             "      transparency 0\n"
                             "      shininess 0.5\n"
                             "    }\n"
                             "  }\n"
                             "  geometry IndexedFaceSet {\n"
                             "    ccw TRUE\n"
                             "    solid FALSE\n"
                             "    coord DEF co Coordinate {\n"
                             "      point [\n"
                             "        -0.5000 -0.5000 0.0000,\n"
                             "        0.5000 -0.5000 0.0000,\n"
                             "        -0.5000 0.5000 0.0000,\n"
                             "        -0.5000 0.5000 0.0000,\n"
                             "      ]\n"
                             "    }\n"
                             "    coordIndex [\n"
                             "        0 1 2 -1 \n"
                             "    ]\n"
                             "  }\n"
                             "}\n"
                             "Shape {\n"
                             "  appearance Appearance {\n"
                             "    material Material {\n"
                             "      diffuseColor 1 0 0\n"
                             "      specularColor 0.2 0.2 0.2\n"
                             "      ambientIntensity 0.2\n"
                             "      transparency 1\n"
                             "      shininess 0.5\n"
                             "    }\n"
                             "  }\n"
                             "  geometry IndexedFaceSet {\n"
                             "    ccw TRUE\n"
                             "    solid FALSE\n"
                             "    coord DEF co Coordinate {\n"
                             "      point [\n"
                             "        -0.5000 0.5000 0.0000,\n"
                             "        0.5000 -0.5000 0.0000,\n"
                             "        -0.5000 -0.5000 0.0000,\n"
                             "        -0.5000 -0.5000 0.0000,\n"
                             "      ]\n"
                             "    }\n"
                             "    coordIndex [\n"
                             "        0 1 2 -1 \n"
                             "    ]\n"
                             "  }\n"
                             "}\n";
    QCOMPARE(Exporter3DModel::generateWrlContent(Model3DIr(), obj), expected);
    QVERIFY(Exporter3DModel::isValidWrlData(expected.toUtf8()));
}

// Covers the other output form: with no face in the OBJ, the text has one Transform carrying the
// record's offset and rotation around a shape that lists all vertices and no indices.
void TestExporter3DModelVrml::modelWithoutFacesIsPlacedByItsRecord()
{
    Model3DIr model;
    model.offsetX = 0.5;
    model.offsetY = -1.25;
    model.offsetZ = 1e-7;
    model.rotationZ = 180;
    // The bare "f" has no corners and does not count as a face. The second height is -0.0000254 /
    // 2.54 = -1e-05; raised by that amount, the heights become 1e-05 and 0. Numbers in this form
    // are written short, not with four decimals.
    const QByteArray obj = "v 0 0 0\nv 2.54 5.08 -0.0000254\nf\n";
    const QString expected = "#VRML V2.0 utf8\n"
                             "# 3D model generated by Corvane (https://corvane.app)\n"
                             "\n"
                             "Transform {\n"
                             "  translation 0.5 -1.25 1e-07\n"
                             "  rotation 0 0 180 1\n"
                             "  scale 1 1 1\n"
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
                             "          point [\n"
                             "          -0.5 -1 1e-05\n"
                             "          0.5 1 0\n"
                             "          ]\n"
                             "        }\n"
                             "        coordIndex [\n"
                             "        ]\n"
                             "      }\n"
                             "    }\n"
                             "  ]\n"
                             "}\n";
    QCOMPARE(Exporter3DModel::generateWrlContent(model, obj), expected);

    // The vertices are in the intermediate form too, as numbers.
    const QJsonArray vertices =
        Exporter3DModel::parseObjData(obj).value(QStringLiteral("vertices")).toArray();
    QCOMPARE(vertices.size(), 2);
    // 5.08 / 2.54 = 2, less the centre of 1, gives 1: the stored vertices are already scaled and
    // centred.
    QCOMPARE(vertices.at(1).toArray().at(1).toDouble(), 1.0);
}

// With no vertex there is no lowest or highest value to centre on; the output must still be plain
// zeros and empty lists.
void TestExporter3DModelVrml::emptyObjGivesAnEmptyShape()
{
    const QString wrl = Exporter3DModel::generateWrlContent(Model3DIr(), QByteArray());
    QVERIFY(wrl.startsWith(QLatin1String("#VRML V2.0 utf8\n")));
    QVERIFY(wrl.contains(QLatin1String("  translation 0 0 0\n  rotation 0 0 0 1\n")));
    QVERIFY(wrl.contains(QLatin1String("          point [\n          ]\n")));
    // Nothing to show: the check that guards the cache and the export refuses it.
    QVERIFY(!Exporter3DModel::isValidWrlData(wrl.toUtf8()));
    const QJsonObject parsed = Exporter3DModel::parseObjData(QByteArray());
    QVERIFY(parsed.value(QStringLiteral("vertices")).toArray().isEmpty());
    QVERIFY(parsed.value(QStringLiteral("materials")).toObject().isEmpty());
    QVERIFY(parsed.value(QStringLiteral("shapes")).toArray().isEmpty());
}

void TestExporter3DModelVrml::colourTextThatIsNoNumberTakesTheDefault()
{
    // Colour and "d" values are copied into the VRML text as written; a value that is no
    // number could otherwise close the node early and add nodes of its own.
    const QByteArray obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                           "newmtl bad\n"
                           "Kd 1 0 0}Inline{url\"file:///etc/passwd\"}Shape{\n"
                           "Ks 0.5 0.5\n"
                           "d 0]\n"
                           "endmtl\n"
                           "usemtl bad\nf 1 2 3\n";
    const QByteArray wrl = Exporter3DModel::generateWrlContent(Model3DIr(), obj).toUtf8();
    QVERIFY(!wrl.contains("Inline"));
    QList<ReadShape> shapes;
    QString error;
    QVERIFY2(readShapes(wrl, &shapes, &error), qPrintable(error));
    // A value that closed its node early would show as an additional shape or as a parse error
    // above.
    QCOMPARE(shapes.size(), 1);
    // One bad component replaces the whole colour, so the leading "1 0" of the input is gone too.
    // Ks falls back because it has two values where three are needed, and "0]" because it is not a
    // number as a whole.
    QCOMPARE(shapes.first().diffuse, (QStringList{"0.8", "0.8", "0.8"}));
    QCOMPARE(shapes.first().specular, (QStringList{"0.2", "0.2", "0.2"}));
    QCOMPARE(shapes.first().transparency, QStringList{"0"});
}

// The class has Q_OBJECT and is defined in a .cpp file, so the moc file has to be included below
// for its meta-object code to be built.
CORVANE_TEST_GUILESS_MAIN(TestExporter3DModelVrml)
#include "tst_Exporter3DModelVrml.moc"
