#pragma once

#include "export/core/FootprintIr.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace Corvane {

// Footprint elements a package writer leaves out because their (non-copper) layer has no
// counterpart in the target, counted per IR layer, so that the user gets one note per
// footprint and layer. Every EasyEDA footprint has such an element: its pin-1 ring on the
// source's layer 101, which the IR calls Unknown.
class LeftOutElements
{
public:
    void add(IrLayer layer) { ++m_counts[static_cast<int>(layer)]; }
    bool isEmpty() const { return m_counts.isEmpty(); }

    // One note per layer, in layer order: `pattern` filled with the package name, the count
    // and the layer's name.
    QStringList notes(const QString &pattern, const QString &packageName) const;

    // Whether the IR layer is copper (outer, inner or all copper): copper without a target
    // layer is refused, never left out.
    static bool isCopper(IrLayer layer);

    // The IR layer's name ("TopCopper", "Document", "Unknown", ...).
    static QString layerName(IrLayer layer);

private:
    QMap<int, int> m_counts; // IR layer to number of elements
};

} // namespace Corvane
