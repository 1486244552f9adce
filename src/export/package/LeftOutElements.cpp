/*
 * Turns the counts gathered by add() into one note per layer, each naming its layer through
 * layerName(), while isCopper() reads no counts and only classifies a layer.
 */
#include "export/package/LeftOutElements.h"

#include <iterator>

namespace Corvane {

QStringList LeftOutElements::notes(const QString &pattern, const QString &packageName) const
{
    QStringList result;
    // The three-argument arg() fills the places in one pass, so a "%2" inside a package name stays
    // as it is.
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
        result << pattern.arg(packageName, QString::number(it.value()),
                              layerName(static_cast<IrLayer>(it.key())));
    return result;
}

bool LeftOutElements::isCopper(IrLayer layer)
{
    switch (layer) {
    case IrLayer::TopCopper:
    case IrLayer::BottomCopper:
    case IrLayer::InnerCopper1:
    case IrLayer::InnerCopper2:
    case IrLayer::InnerCopper3:
    case IrLayer::InnerCopper4:
    case IrLayer::MultiLayer:
        return true;
    default:
        return false;
    }
}

QString LeftOutElements::layerName(IrLayer layer)
{
    // Indexed by the enum's numeric value, so the names must follow the order of IrLayer. The 25
    // names cover 0 to 24; a value of 25 comes out as "25".
    static const char *const kNames[] = {
        "TopCopper",      "BottomCopper", "InnerCopper1", "InnerCopper2",  "InnerCopper3",
        "InnerCopper4",   "TopSilk",      "BottomSilk",   "TopPaste",      "BottomPaste",
        "TopMask",        "BottomMask",   "TopOverlay",   "BottomOverlay", "TopAssembly",
        "BottomAssembly", "MultiLayer",   "KeepOut",      "BoardOutline",  "Mechanical1",
        "Mechanical2",    "User1",        "User2",        "Document",      "Unknown"};
    const int index = static_cast<int>(layer);
    if (index < 0 || index >= int(std::size(kNames)))
        return QString::number(index);
    return QLatin1String(kNames[index]);
}

} // namespace Corvane
