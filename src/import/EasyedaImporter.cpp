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

QList<QStringList> EasyedaImporter::splitShapeSegments(const QString &text)
{
    QList<QStringList> segments;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == u'^' && i + 1 < text.size() && text.at(i + 1) == u'^') {
            segments.append(splitShapeFields(text.mid(start, i - start)));
            i += 2;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        segments.append(splitShapeFields(text.mid(start)));
    return segments;
}

bool EasyedaImporter::parseShapeFlag(const QString &field)
{
    if (field.isEmpty() || field == QLatin1String("0"))
        return false;
    const QString lower = field.toLower();
    return lower != QLatin1String("false") && lower != QLatin1String("none") &&
           lower != QLatin1String("transparent");
}

double EasyedaImporter::shapeNumber(const QString &field)
{
    double value = 0.0;
    return readDecimal(field, value) && std::isfinite(value) ? value : 0.0;
}

int EasyedaImporter::shapeInteger(const QString &field)
{
    bool ok = false;
    const int whole = field.toInt(&ok, 10);
    if (ok)
        return whole;
    // Integer fields are sometimes written with decimals ("90.0"); read them as numbers.
    const double value = field.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded < double(std::numeric_limits<int>::min()) ||
        rounded > double(std::numeric_limits<int>::max())) {
        return 0;
    }
    return static_cast<int>(rounded);
}

} // namespace Corvane
