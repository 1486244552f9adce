/*
 * Checks a preview's index and bytes, then hands them to the service's shared entry write with two
 * callbacks, one judging whether the write is still current, the other naming the target file.
 */
#include "services/cache/ComponentCachePreviewImageWriter.h"

#include "services/cache/CacheValidators.h"
#include "services/cache/ComponentCacheService.h"
#include "utils/UnshownText.h"

namespace Corvane {

ComponentCachePreviewImageWriter::ComponentCachePreviewImageWriter(ComponentCacheService &service)
    : m_service(service)
{}

void ComponentCachePreviewImageWriter::write(const QString &lcscId, const QByteArray &data,
                                             int index, quint64 generation)
{
    // The cast makes a negative index huge (-1 becomes 4294967295), so one comparison rejects both
    // ends.
    if (static_cast<unsigned>(index) > 2u || !isValidImageData(data))
        return;
    ComponentCacheService &service = m_service;
    service.writeEntry(
        [&service, &lcscId, generation] {
            return isCacheWriteCurrent(service.cacheGeneration(), generation,
                                       service.m_invalidation, lcscId);
        },
        [&service, &lcscId, index] {
            // Without a component folder the path stays empty, which leaves nothing to write to.
            return service.ensureComponentDir(lcscId).isEmpty()
                       ? QString()
                       : service.previewImagePath(lcscId, index);
        },
        data, CORVANE_FOR_LOG(QStringLiteral("preview image")));
}

} // namespace Corvane
