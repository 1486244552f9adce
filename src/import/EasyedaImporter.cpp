/*
 * Cuts EasyEDA shape strings into fields and segments, and turns single fields into flags, numbers
 * and layer ids for the importers. Splitting is done on views into the caller's text, and the
 * copying variants are for callers that must keep the pieces. The number readers give a finite
 * value for whatever text they get; those that take `unreadable` also append the field's name when
 * its text cannot be used as it stands. No call leaves state behind, so the only order to keep is
 * that a viewed text outlives its views.
 */
#include "import/EasyedaImporter.h"

#include "utils/TextUtils.h"

#include <cmath>
#include <limits>

namespace Corvane {

EasyedaImporter::EasyedaImporter(QObject *parent)
    : QObject(parent)
{}

EasyedaImporter::~EasyedaImporter() = default;

QStringList EasyedaImporter::splitShapeFields(const QString &shape)
{
    return shape.split(QLatin1Char('~'), Qt::KeepEmptyParts);
}

QList<QStringView> EasyedaImporter::splitShapeFieldViews(QStringView shape)
{
    ShapeFieldViews fields;
    splitShapeFieldViews(shape, fields);
    return QList<QStringView>(fields.cbegin(), fields.cend());
}

void EasyedaImporter::splitShapeFieldViews(QStringView shape, ShapeFieldViews &fields)
{
    // The caller may pass a list that is already filled; without this the new fields would follow
    // the old ones.
    fields.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < shape.size(); ++i) {
        if (shape[i] == u'~') {
            fields.append(shape.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last "~" is a field too, so n separators give n + 1 fields: "R~~5" gives
    // "R", "" and "5", and an empty shape gives one empty field.
    fields.append(shape.sliced(start));
}

QList<QStringList> EasyedaImporter::splitShapeSegments(const QString &text)
{
    QList<QStringList> segments;
    for (const QList<QStringView> &segment : splitShapeSegmentViews(text)) {
        QStringList fields;
        fields.reserve(segment.size());
        for (const QStringView field : segment)
            fields << field.toString();
        segments.append(fields);
    }
    return segments;
}

QList<QList<QStringView>> EasyedaImporter::splitShapeSegmentViews(QStringView text)
{
    QList<QList<QStringView>> segments;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        // A single "^" is ordinary text and stays in its field.
        if (text.at(i) == u'^' && i + 1 < text.size() && text.at(i + 1) == u'^') {
            segments.append(splitShapeFieldViews(text.mid(start, i - start)));
            i += 2;
            start = i;
        } else {
            ++i;
        }
    }
    // Nothing after a final "^^" is a segment: "a^^b^^" gives two, while "^^a" gives an empty
    // first one.
    if (start < text.size())
        segments.append(splitShapeFieldViews(text.mid(start)));
    return segments;
}

bool EasyedaImporter::parseShapeFlag(QStringView field)
{
    if (field.isEmpty() || field == QLatin1String("0"))
        return false;
    // Any other text is true, so a colour such as "#FF0000" counts as a set fill.
    return field.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 &&
           field.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0 &&
           field.compare(QLatin1String("transparent"), Qt::CaseInsensitive) != 0;
}

double EasyedaImporter::shapeNumber(QStringView field)
{
    double value = 0.0;
    return readDecimal(field, value) && std::isfinite(value) ? value : 0.0;
}

namespace {

// Whether the text is written as a decimal number: a sign, digits with at most one point
// (at least one digit), and an exponent of digits.
bool decimalText(QStringView text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    const auto digits = [&text, &i, size]() {
        // Moves the shared `i` past a run of digits, so that successive calls read successive
        // parts of the number.
        const qsizetype start = i;
        while (i < size && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - start;
    };
    if (i < size && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < size && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." fails.
    if (mantissa == 0)
        return false;
    if (i < size && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < size && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Text left after the number, as in "3mm", makes the whole no decimal.
    return i == size;
}

} // namespace

double EasyedaImporter::shapeLength(QStringView field, const char *name, QStringList *unreadable)
{
    double value = 0.0;
    if (readDecimal(field, value) && std::isfinite(value))
        return value;
    const QStringView text = field.trimmed();
    if (text.isEmpty())
        return 0.0;
    // A decimal beyond the range of a double: too small reads 0, too large is no length.
    if (decimalText(text) && !std::isinf(text.toDouble()))
        return 0.0;
    if (unreadable != nullptr)
        unreadable->append(QLatin1String(name));
    return 0.0;
}

double EasyedaImporter::shapeAngle(QStringView field, const char *name, QStringList *unreadable)
{
    // The angle is not wrapped: "450" stays 450.
    return shapeLength(field, name, unreadable);
}

void EasyedaImporter::checkShapePointList(QStringView field, const char *name,
                                          QStringList *unreadable)
{
    if (unreadable == nullptr)
        return;
    // Entries are cut at white space, as the point list readers of the exporters cut them.
    qsizetype count = 0;
    qsizetype i = 0;
    const qsizetype size = field.size();
    while (i < size) {
        while (i < size && field.at(i).isSpace())
            ++i;
        const qsizetype start = i;
        while (i < size && !field.at(i).isSpace())
            ++i;
        if (start == i)
            break;
        double value = 0.0;
        if (!readDecimal(field.sliced(start, i - start), value) || !std::isfinite(value)) {
            // Only the first bad entry is named: "0 0 x 5" gives "points[2]" for the name
            // "points".
            unreadable->append(QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(count));
            return;
        }
        ++count;
    }
    // A lone last coordinate would pair with nothing: the list does not say where its point is.
    if (count % 2 != 0)
        unreadable->append(QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(count));
}

int EasyedaImporter::shapeInteger(QStringView field)
{
    bool ok = false;
    const int whole = field.toInt(&ok, 10);
    if (ok)
        return whole;
    // Integer fields are sometimes written with decimals ("90.0"); read them as numbers.
    const double value = field.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Halves round away from zero, so "2.5" gives 3. The range is checked before the cast, as
    // casting a double that does not fit an int is undefined.
    const double rounded = std::round(value);
    if (rounded < double(std::numeric_limits<int>::min()) ||
        rounded > double(std::numeric_limits<int>::max())) {
        return 0;
    }
    return static_cast<int>(rounded);
}

int EasyedaImporter::shapeLayerId(QStringView field, const char *name, QStringList *unreadable)
{
    double value = 0.0;
    if (readDecimal(field, value) && std::isfinite(value) && value == std::trunc(value) &&
        value >= double(std::numeric_limits<int>::min()) &&
        value <= double(std::numeric_limits<int>::max())) {
        return static_cast<int>(value);
    }
    if (unreadable != nullptr && !field.trimmed().isEmpty())
        unreadable->append(QLatin1String(name));
    // A fraction is named and still rounded: "1.5" returns 2.
    return shapeInteger(field);
}

} // namespace Corvane
