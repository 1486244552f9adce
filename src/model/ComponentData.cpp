/*
 * Fills and checks one component record, and makes its type known to Qt's meta-type system.
 * Preview images may arrive in any order, since each non-negative index names its own slot and
 * gaps stay empty until their image comes.
 */
#include "model/ComponentData.h"

#include "model/ComponentId.h"

#include <QtDebug>

namespace Corvane {

namespace {

// Queued connections look the types up by name, so both are known before any signal runs.
void registerComponentDataMetaTypes()
{
    qRegisterMetaType<ComponentData>("Corvane::ComponentData");
    qRegisterMetaType<QList<ComponentData>>("QList<Corvane::ComponentData>");
}

} // namespace

// Runs the registration while the program's static objects are built, so no caller has to remember
// it.
Q_CONSTRUCTOR_FUNCTION(registerComponentDataMetaTypes)

ComponentData::ComponentData()
    : datasheetFormat(QStringLiteral("pdf"))
{}

bool ComponentData::isValid() const
{
    return isValidComponentId(lcscId) && (!symbolData.isNull() || !footprintData.isNull());
}

void ComponentData::addPreviewImageData(const QByteArray &data, int index)
{
    qDebug() << "ComponentData::addPreviewImageData called - data size:" << data.size()
             << "bytes, index:" << index << "current count:" << previewImageData.size();
    if (data.isEmpty()) {
        qDebug() << "  Skipping: data is empty";
        return;
    }
    if (index < 0) {
        qDebug() << "  Appending data, new count:" << previewImageData.size() + 1;
        previewImageData.append(data);
    } else {
        // With 1 slot filled, index 3 grows the list to 4 and leaves slots 1 and 2 as empty
        // arrays. The index is widened before 1 is added, so on a 64-bit build the sum cannot
        // overflow int.
        if (index >= previewImageData.size())
            previewImageData.resize(qsizetype(index) + 1);
        if (!previewImageData.at(index).isEmpty()) {
            qDebug() << "  Skipping: index" << index << "already has data ("
                     << previewImageData.at(index).size() << "bytes)";
            return;
        }
        qDebug() << "  Replacing data at index:" << index;
        previewImageData[index] = data;
    }
    qDebug() << "  Final count:" << previewImageData.size();
}

void ComponentData::setModel3DData(const QSharedPointer<Model3DData> &model)
{
    model3DData = model;
}

} // namespace Corvane
