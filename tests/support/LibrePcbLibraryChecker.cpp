/*
 * Checks a LibrePCB library folder against the format's rules and returns each breach as a line of
 * text. Checker::run() works in two passes: it first reads every element folder into m_elements,
 * checking what a file shows on its own, and then follows the references between elements. The
 * second pass relies on the first being complete, because a symbol, package, component or category
 * counts as unknown unless it was loaded. Faults are collected in m_faults rather than stopping
 * the run, so one call can report many of them.
 */
#include "support/LibrePcbLibraryChecker.h"

#include "support/SexprReader.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace Corvane::Test {

namespace {

// One loaded element: its folder, which also serves as the place named in fault messages, and the
// parsed tree of its file.
struct Element
{
    QString dir;
    SexprNode root;
};

// How one kind of element is laid out: the folder that holds its elements, the file inside each
// element folder and the list head that file must start with. `dir` also forms the marker's name,
// as in ".librepcb-sym", and is the key into m_elements.
struct Kind
{
    const char *dir;
    const char *file;
    const char *root;
};

const Kind kKinds[] = {
    {"cmpcat", "component_category.lp", "librepcb_component_category"},
    {"pkgcat", "package_category.lp", "librepcb_package_category"},
    {"sym", "symbol.lp", "librepcb_symbol"},
    {"pkg", "package.lp", "librepcb_package"},
    {"cmp", "component.lp", "librepcb_component"},
    {"dev", "device.lp", "librepcb_device"},
};

// The layers that polygons, circles and stroke texts of a footprint may use; a layer outside this
// list is a fault.
const QStringList kPackageLayers{"top_cu",
                                 "bot_cu",
                                 "top_legend",
                                 "bot_legend",
                                 "top_solder_paste",
                                 "bot_solder_paste",
                                 "top_stop_mask",
                                 "bot_stop_mask",
                                 "top_documentation",
                                 "bot_documentation",
                                 "top_courtyard",
                                 "bot_courtyard",
                                 "top_package_outlines",
                                 "bot_package_outlines",
                                 "top_names",
                                 "top_values"};
const QStringList kSymbolLayers{"sym_outlines", "sym_names", "sym_values"};

// Holds the state of one run over one library. The faults and the loaded elements only grow, so a
// second run() on the same object would repeat the earlier faults; checkLibrePcbLibrary() makes a
// new one each time.
class Checker
{
public:
    explicit Checker(const QString &dir)
        : m_dir(dir)
    {}

    QStringList run();

private:
    void fault(const QString &text) { m_faults.append(text); }
    // Returns false when the tree cannot be used, that is for an empty file, a parse error or a
    // wrong root. Faults in the line ending, encoding or numbers are reported but still return
    // true.
    bool readFile(const QString &path, const QString &root, SexprNode &node);
    void checkMarker(const QString &path);
    void checkUuids(const SexprNode &node, const QString &where);
    void checkName(const SexprNode &root, const QString &where);
    void checkCircuitName(const SexprNode *node, const QString &where);
    void checkNumbers(const SexprNode &node, const QString &where);
    void checkHole(const SexprNode &hole, bool ofPad, const QString &where);
    void checkSymbol(const Element &element);
    void checkPackage(const Element &element);
    void checkComponent(const Element &element);
    void checkDevice(const Element &element);

    QString m_dir;
    QStringList m_faults;
    QHash<QString, QHash<QString, Element>> m_elements; // kind dir -> uuid -> element
};

bool Checker::readFile(const QString &path, const QString &root, SexprNode &node)
{
    // The qualifier is needed: inside the class a plain readFile would name this method.
    const QByteArray bytes = Test::readFile(path);
    if (bytes.isEmpty()) {
        fault(QStringLiteral("%1: missing or empty").arg(path));
        return false;
    }
    // Ending in a line feed and holding exactly one means the whole document stands on a single
    // line.
    if (!bytes.endsWith('\n') || bytes.count('\n') != 1)
        fault(QStringLiteral("%1: not one line ending in a line feed").arg(path));
    const QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to the replacement character, which encodes back to
    // other bytes, so the round trip shows them.
    if (text.toUtf8() != bytes)
        fault(QStringLiteral("%1: not UTF-8").arg(path));
    QString error;
    node = parseSexprDocument(text, &error);
    if (!error.isEmpty()) {
        fault(QStringLiteral("%1: %2").arg(path, error));
        return false;
    }
    if (node.head() != root) {
        fault(QStringLiteral("%1: root %2, expected %3").arg(path, node.head(), root));
        return false;
    }
    checkNumbers(node, path);
    return true;
}

void Checker::checkMarker(const QString &path)
{
    // The content must match byte for byte, so "2" without its line feed is a fault as well.
    if (Test::readFile(path) != QByteArrayLiteral("2\n"))
        fault(QStringLiteral("%1: marker does not hold \"2\\n\"").arg(path));
}

void Checker::checkUuids(const SexprNode &node, const QString &where)
{
    // Deliberately looser than isLibrePcbUuid(): it picks out what resembles an identifier, and
    // the strict test then judges it. An upper-case UUID or 32 hex digits without hyphens are
    // caught this way, while an atom such as "none" is passed over. Quoted strings are not looked
    // at.
    static const QRegularExpression looksLikeUuid(QStringLiteral("^[0-9a-fA-F-]{32,36}$"));
    for (const SexprNode &child : node.children) {
        if (child.isList())
            checkUuids(child, where);
        else if (child.kind == SexprNode::Kind::Atom &&
                 looksLikeUuid.match(child.value).hasMatch() && !isLibrePcbUuid(child.value))
            fault(QStringLiteral("%1: bad identifier %2").arg(where, child.value));
    }
}

void Checker::checkName(const SexprNode &root, const QString &where)
{
    const SexprNode *name = root.child(QStringLiteral("name"));
    // A missing name becomes an empty text, which fails the test below like any other bad name.
    const QString text = name ? name->text(1) : QString();
    // The limit counts UTF-16 units: 70 pass and 71 do not. Comparing with the trimmed text finds
    // blanks at either end, and the loop rejects control characters such as a tab.
    bool printable = !text.isEmpty() && text.size() <= 70 && text.trimmed() == text;
    for (const QChar c : text)
        printable = printable && c.isPrint();
    if (!printable)
        fault(QStringLiteral("%1: element name \"%2\" is not 1 to 70 printable characters "
                             "without outer blanks")
                  .arg(where, text));
}

void Checker::checkCircuitName(const SexprNode *node, const QString &where)
{
    // One to 32 characters from this ASCII set and no blanks: "VCC_3V3" passes, "VCC 3V3" does
    // not.
    static const QRegularExpression circuit(QStringLiteral("^[-a-zA-Z0-9_+/!?@#$]{1,32}$"));
    const SexprNode *name = node ? node->child(QStringLiteral("name")) : nullptr;
    // The name must be a quoted string, not a bare atom. value(1) gives a default node when the
    // list is too short, where at(1) would be out of range.
    if (name == nullptr || name->children.value(1).kind != SexprNode::Kind::String ||
        !circuit.match(name->text(1)).hasMatch())
        fault(QStringLiteral("%1: \"%2\" is not a circuit identifier")
                  .arg(where, name ? name->text(1) : QString()));
}

void Checker::checkNumbers(const SexprNode &node, const QString &where)
{
    // The lists whose every value after the head must be a finite number. Other lists are not
    // tested themselves but are still searched for these at any depth.
    static const QStringList numeric{"position",     "size",          "width",       "diameter",
                                     "rotation",     "height",        "length",      "radius",
                                     "stroke_width", "name_position", "name_height", "3d_position",
                                     "3d_rotation"};
    for (const SexprNode &child : node.children) {
        if (!child.isList())
            continue;
        if (numeric.contains(child.head())) {
            // Place 0 is the head, so the values start at 1; "position" has two of them, and each
            // is tested.
            for (int i = 1; i < child.children.size(); ++i) {
                const double value = child.number(i);
                if (!std::isfinite(value))
                    fault(QStringLiteral("%1: %2 holds \"%3\"")
                              .arg(where, child.head(), child.text(i)));
            }
        }
        // Runs for numeric lists too, so lists nested inside them are covered.
        checkNumbers(child, where);
    }
}

// A hole, of a pad or of the footprint itself, is read in one form only:
//   (hole <uuid> (diameter <positive>) [(stop_mask auto|off|<length>)] <vertex>+)
//   <vertex> = (vertex (position <x> <y>) (angle <degrees>))
// where the stop mask setting is required of a footprint's hole and absent from a pad's (the
// pad carries its own). The vertices are the drill path: one for a round hole, more for a slot.
// Nothing else may stand in a hole, a "position" of its own included.
void Checker::checkHole(const SexprNode &hole, bool ofPad, const QString &where)
{
    const auto bad = [&](const QString &why) {
        fault(QStringLiteral("%1 %2: %3").arg(where, hole.text(1), why));
    };
    // The size is tested first because at(1) needs a second child to exist.
    if (hole.children.size() < 2 || hole.children.at(1).kind != SexprNode::Kind::Atom ||
        !isLibrePcbUuid(hole.text(1))) {
        bad(QStringLiteral("no identifier"));
        return;
    }
    int vertices = 0;
    bool diameter = false;
    bool stopMask = false;
    // Places count from the head: 0 is "hole", 1 the identifier, 2 the diameter. Vertices start at
    // 3 for a pad's hole and at 4 for a footprint's, after its stop mask. So a footprint hole that
    // goes straight from the diameter to a vertex is reported as an unexpected vertex at place 3.
    for (qsizetype i = 2; i < hole.children.size(); ++i) {
        const SexprNode &child = hole.children.at(i);
        const QString head = child.head();
        if (head == QLatin1String("diameter") && i == 2 && child.children.size() == 2) {
            // A diameter of zero or less leaves the flag false, so it is reported below with the
            // same text as a missing one.
            diameter = child.number(1) > 0.0;
        } else if (head == QLatin1String("stop_mask") && !ofPad && i == 3 &&
                   child.children.size() == 2) {
            const QString value = child.text(1);
            // "auto", "off" or a length of zero or more is accepted; a negative length leaves the
            // flag false and ends as a missing setting.
            stopMask = value == QLatin1String("auto") || value == QLatin1String("off") ||
                       child.number(1) >= 0.0;
        } else if (head == QLatin1String("vertex") && i >= (ofPad ? 3 : 4)) {
            const SexprNode *position = child.child(QStringLiteral("position"));
            const SexprNode *angle = child.child(QStringLiteral("angle"));
            // Three children are the head, the position and the angle, so a vertex with anything
            // extra fails although both parts are found.
            if (child.children.size() != 3 || position == nullptr || angle == nullptr ||
                position->children.size() != 3 || angle->children.size() != 2) {
                bad(QStringLiteral("a vertex is not (vertex (position x y) (angle a))"));
                return;
            }
            ++vertices;
        } else {
            // A bare atom has no head, so its own value is shown. Returning here gives one message
            // for a misplaced child instead of further ones that follow from it.
            bad(QStringLiteral("unexpected %1 at place %2")
                    .arg(head.isEmpty() ? child.value : head)
                    .arg(i));
            return;
        }
    }
    if (!diameter)
        bad(QStringLiteral("no positive diameter"));
    if (!ofPad && !stopMask)
        bad(QStringLiteral("no stop mask setting"));
    if (vertices == 0)
        bad(QStringLiteral("no vertex"));
}

void Checker::checkSymbol(const Element &element)
{
    const SexprNode &root = element.root;
    for (const SexprNode *pin : root.lists(QStringLiteral("pin"))) {
        checkCircuitName(pin, element.dir + " pin");
        // Written as a negation so that a length that is not a number fails too; the size, radius
        // and diameter tests below do the same.
        if (!(pin->child(QStringLiteral("length"))->number(1) >= 0.0))
            fault(element.dir + ": negative pin length");
    }
    for (const char *head : {"polygon", "circle", "text"}) {
        for (const SexprNode *item : root.lists(QLatin1String(head))) {
            const QString layer = item->child(QStringLiteral("layer"))->text(1);
            if (!kSymbolLayers.contains(layer))
                fault(QStringLiteral("%1: symbol layer %2").arg(element.dir, layer));
        }
    }
}

void Checker::checkPackage(const Element &element)
{
    const SexprNode &root = element.root;
    // The identifiers of the package's own pads, gathered first because the pads of each footprint
    // refer to them.
    QSet<QString> pads;
    for (const SexprNode *pad : root.lists(QStringLiteral("pad"))) {
        pads.insert(pad->text(1));
        checkCircuitName(pad, element.dir + " package pad");
    }
    QSet<QString> models;
    for (const SexprNode *model : root.lists(QStringLiteral("3d_model"))) {
        models.insert(model->text(1));
        const QDir dir(element.dir);
        // The model file lies in the package's folder and is named by the model's identifier;
        // either a STEP or an OBJ file is enough.
        if (!QFileInfo(dir.filePath(model->text(1) + ".step")).isFile() &&
            !QFileInfo(dir.filePath(model->text(1) + ".obj")).isFile())
            fault(QStringLiteral("%1: no file for 3D model %2").arg(element.dir, model->text(1)));
    }
    // The category must be one loaded from this same library, so a reference to a category
    // elsewhere is a fault.
    if (!m_elements.value("pkgcat").contains(root.child(QStringLiteral("category"))->text(1)))
        fault(element.dir + ": unknown package category");
    const QList<const SexprNode *> footprints = root.lists(QStringLiteral("footprint"));
    if (footprints.isEmpty())
        fault(element.dir + ": no footprint");
    for (const SexprNode *footprint : footprints) {
        for (const SexprNode *model : footprint->lists(QStringLiteral("3d_model"))) {
            if (!models.contains(model->text(1)))
                fault(QStringLiteral("%1: footprint refers to unknown 3D model %2")
                          .arg(element.dir, model->text(1)));
        }
        for (const SexprNode *pad : footprint->lists(QStringLiteral("pad"))) {
            // A footprint pad either names a pad of the package or says "none", which stands for
            // no connection.
            const QString packagePad = pad->child(QStringLiteral("package_pad"))->text(1);
            if (packagePad != QLatin1String("none") && !pads.contains(packagePad))
                fault(QStringLiteral("%1: footprint pad refers to unknown package pad %2")
                          .arg(element.dir, packagePad));
            const QString shape = pad->child(QStringLiteral("shape"))->text(1);
            const double radius = pad->child(QStringLiteral("radius"))->number(1);
            const SexprNode *size = pad->child(QStringLiteral("size"));
            // A custom pad is drawn by its own vertices and needs three to enclose an area. Of the
            // other shapes only "roundrect" is accepted.
            if (shape == QLatin1String("custom")) {
                if (pad->lists(QStringLiteral("vertex")).size() < 3)
                    fault(element.dir + ": custom pad with fewer than 3 vertices");
            } else if (shape != QLatin1String("roundrect")) {
                fault(QStringLiteral("%1: pad shape %2").arg(element.dir, shape));
            }
            if (!(size->number(1) > 0.0 && size->number(2) > 0.0))
                fault(element.dir + ": pad without a positive size");
            // Both ends count as valid: 0 and 1 pass, 1.1 and -0.1 do not.
            if (!(radius >= 0.0 && radius <= 1.0))
                fault(element.dir + ": pad radius outside 0 to 1");
            const QString side = pad->child(QStringLiteral("side"))->text(1);
            if (side != QLatin1String("top") && side != QLatin1String("bottom"))
                fault(element.dir + ": pad side " + side);
            for (const SexprNode *hole : pad->lists(QStringLiteral("hole")))
                checkHole(*hole, true, element.dir + " pad hole");
        }
        // These holes belong to the footprint itself, so unlike those of the pads above they must
        // carry a stop mask setting.
        for (const SexprNode *hole : footprint->lists(QStringLiteral("hole")))
            checkHole(*hole, false, element.dir + " hole");
        for (const SexprNode *circle : footprint->lists(QStringLiteral("circle"))) {
            if (!(circle->child(QStringLiteral("diameter"))->number(1) > 0.0))
                fault(element.dir + ": circle without a positive diameter");
        }
        for (const char *head : {"polygon", "circle", "stroke_text"}) {
            for (const SexprNode *item : footprint->lists(QLatin1String(head))) {
                const QString layer = item->child(QStringLiteral("layer"))->text(1);
                if (!kPackageLayers.contains(layer))
                    fault(QStringLiteral("%1: package layer %2").arg(element.dir, layer));
                // The heads are compared as text, not as pointers. Two vertices are enough here,
                // since a polygon may also be a plain line.
                if (QLatin1String(head) == QLatin1String("polygon") &&
                    item->lists(QStringLiteral("vertex")).size() < 2)
                    fault(element.dir + ": polygon with fewer than 2 vertices");
            }
        }
    }
}

void Checker::checkComponent(const Element &element)
{
    const SexprNode &root = element.root;
    if (!m_elements.value("cmpcat").contains(root.child(QStringLiteral("category"))->text(1)))
        fault(element.dir + ": unknown component category");
    // Collected before the variants, whose gates map symbol pins to these signals.
    QSet<QString> signalIds;
    for (const SexprNode *signal : root.lists(QStringLiteral("signal"))) {
        signalIds.insert(signal->text(1));
        checkCircuitName(signal, element.dir + " signal");
    }
    for (const SexprNode *variant : root.lists(QStringLiteral("variant"))) {
        // A variant's name follows the same rule as an element's name.
        checkName(*variant, element.dir + " variant");
        for (const SexprNode *gate : variant->lists(QStringLiteral("gate"))) {
            const QString symbolId = gate->child(QStringLiteral("symbol"))->text(1);
            const auto symbol = m_elements.value("sym").constFind(symbolId);
            if (symbol == m_elements.value("sym").constEnd()) {
                fault(QStringLiteral("%1: gate refers to unknown symbol %2")
                          .arg(element.dir, symbolId));
                // Without the symbol there are no pins to compare with, so the gate's mapping is
                // left unchecked.
                continue;
            }
            QSet<QString> symbolPins;
            for (const SexprNode *pin : symbol->root.lists(QStringLiteral("pin")))
                symbolPins.insert(pin->text(1));
            QSet<QString> mapped;
            for (const SexprNode *pin : gate->lists(QStringLiteral("pin"))) {
                if (!symbolPins.contains(pin->text(1)))
                    fault(QStringLiteral("%1: gate pin %2 is no pin of the symbol")
                              .arg(element.dir, pin->text(1)));
                // Unknown pins are entered too, so one of them also makes the sets differ below
                // and gives a second fault.
                mapped.insert(pin->text(1));
                const QString signal = pin->child(QStringLiteral("signal"))->text(1);
                if (signal != QLatin1String("none") && !signalIds.contains(signal))
                    fault(QStringLiteral("%1: gate pin refers to unknown signal %2")
                              .arg(element.dir, signal));
            }
            // Set equality catches pins left out: for a symbol with pins a and b, a gate that maps
            // only a is reported.
            if (mapped != symbolPins)
                fault(element.dir + ": the gate does not map every symbol pin once");
        }
    }
}

void Checker::checkDevice(const Element &element)
{
    const SexprNode &root = element.root;
    if (!m_elements.value("cmpcat").contains(root.child(QStringLiteral("category"))->text(1)))
        fault(element.dir + ": unknown device category");
    const QString componentId = root.child(QStringLiteral("component"))->text(1);
    const QString packageId = root.child(QStringLiteral("package"))->text(1);
    const auto component = m_elements.value("cmp").constFind(componentId);
    const auto package = m_elements.value("pkg").constFind(packageId);
    // Both are needed below, the component for its signals and the package for its pads, so the
    // check ends when either is absent.
    if (component == m_elements.value("cmp").constEnd() ||
        package == m_elements.value("pkg").constEnd()) {
        fault(QStringLiteral("%1: unknown component or package").arg(element.dir));
        return;
    }
    QSet<QString> signalIds;
    for (const SexprNode *signal : component->root.lists(QStringLiteral("signal")))
        signalIds.insert(signal->text(1));
    QSet<QString> packagePads;
    for (const SexprNode *pad : package->root.lists(QStringLiteral("pad")))
        packagePads.insert(pad->text(1));
    QSet<QString> seen;
    for (const SexprNode *pad : root.lists(QStringLiteral("pad"))) {
        // A repeat has to be caught here, because `seen` is a set and looks the same after a pad
        // is entered twice.
        if (!packagePads.contains(pad->text(1)) || seen.contains(pad->text(1)))
            fault(QStringLiteral("%1: device pad %2 unknown or repeated")
                      .arg(element.dir, pad->text(1)));
        seen.insert(pad->text(1));
        const QString signal = pad->child(QStringLiteral("signal"))->text(1);
        // "none" marks a pad that is tied to no signal; the pad must still be listed.
        if (signal != QLatin1String("none") && !signalIds.contains(signal))
            fault(QStringLiteral("%1: device pad refers to unknown signal %2")
                      .arg(element.dir, signal));
    }
    // Every pad of the package has to appear, unconnected ones included: with pads 1, 2 and 3, a
    // device that lists 1 and 2 fails.
    if (seen != packagePads)
        fault(element.dir + ": the device does not list every package pad");
}

QStringList Checker::run()
{
    const QDir library(m_dir);
    checkMarker(library.filePath(".librepcb-lib"));
    SexprNode descriptor;
    // A descriptor that cannot be used is reported by readFile(), and the elements are still
    // checked after it.
    if (readFile(library.filePath("library.lp"), "librepcb_library", descriptor)) {
        if (!isLibrePcbUuid(descriptor.text(1)))
            fault("library.lp: bad identifier " + descriptor.text(1));
        checkName(descriptor, "library.lp");
        checkUuids(descriptor, "library.lp");
    }
    for (const Kind &kind : kKinds) {
        const QDir kindDir(library.filePath(QLatin1String(kind.dir)));
        // Files and hidden entries are listed as well, so a stray file in a kind's folder is
        // reported instead of overlooked. A kind whose folder is absent has no entries and gives
        // no fault here. Sorting by name keeps the order of this pass's faults stable.
        const QStringList entries =
            kindDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries) {
            Element element;
            element.dir = kindDir.filePath(entry);
            if (!isLibrePcbUuid(entry))
                fault(QStringLiteral("%1: directory not named by an identifier").arg(element.dir));
            checkMarker(QDir(element.dir).filePath(QStringLiteral(".librepcb-") + kind.dir));
            // An element that fails to load stays out of m_elements, so others that refer to it
            // report it as unknown in addition to the fault given here.
            if (!readFile(QDir(element.dir).filePath(QLatin1String(kind.file)),
                          QLatin1String(kind.root), element.root))
                continue;
            if (element.root.text(1) != entry)
                fault(QStringLiteral("%1: identifier %2 differs from the directory")
                          .arg(element.dir, element.root.text(1)));
            checkName(element.root, element.dir);
            checkUuids(element.root, element.dir);
            // The key is the folder's name, not the identifier in the file, so when the two differ
            // references are resolved by the folder.
            m_elements[QLatin1String(kind.dir)].insert(entry, element);
        }
    }
    // Starts only now that every kind is loaded, because components refer to symbols, and devices
    // to components and packages. These loops walk hashes, so the order of their faults is not
    // fixed.
    for (const Element &element : m_elements.value("sym"))
        checkSymbol(element);
    for (const Element &element : m_elements.value("pkg"))
        checkPackage(element);
    for (const Element &element : m_elements.value("cmp"))
        checkComponent(element);
    for (const Element &element : m_elements.value("dev"))
        checkDevice(element);
    // checkSymbol() does not look at the category, so this is where a symbol's is checked; it uses
    // the same "cmpcat" categories as components.
    for (const QString &kind : {QStringLiteral("sym"), QStringLiteral("cmp")}) {
        for (const Element &element : m_elements.value(kind)) {
            if (!m_elements.value("cmpcat").contains(
                    element.root.child(QStringLiteral("category"))->text(1)))
                fault(element.dir + ": unknown category");
        }
    }
    return m_faults;
}

} // namespace

bool isLibrePcbUuid(const QString &text)
{
    // A version 4 UUID in lower case: the third group starts with 4 and the fourth with 8, 9, a or
    // b. "550e8400-e29b-41d4-a716-446655440000" passes, and the same text in upper case does not.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return uuid.match(text).hasMatch();
}

QStringList checkLibrePcbLibrary(const QString &libraryDir)
{
    // An empty list means that no check found a fault.
    return Checker(libraryDir).run();
}

} // namespace Corvane::Test
