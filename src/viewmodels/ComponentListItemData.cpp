/*
 * Keeps the state of one list row and signals its changes to the bindings that read it. The status
 * setters emit nothing for an equal value, while the name, the package and single preview slots
 * can be written silently and announced later by the caller. The description flows on into the
 * symbol and footprint records of the attached data. The error is stored in one of three forms,
 * plain text, fetch failure or catalogue text, and is turned into words when errorMessage is read,
 * so a language change needs a signal but no new value.
 */
#include "viewmodels/ComponentListItemData.h"

#include "core/i18n/RetranslatableText.h"
#include "export/core/ExportMessageText.h"

#include <QCoreApplication>

namespace Corvane {

ComponentListItemData::ComponentListItemData(const QString &componentId, QObject *parent)
    : QObject(parent)
    , m_componentId(componentId)
{}

int ComponentListItemData::previewImageCount() const
{
    int count = 0;
    // An empty slot is an invalid QVariant and is not counted, so the result can be less than the
    // size of the list: with slots 0 and 2 filled, the list has three entries and the count is 2.
    for (const QVariant &entry : m_previewImages) {
        if (entry.isValid() && !entry.toString().isEmpty())
            ++count;
    }
    return count;
}

QString ComponentListItemData::datasheetUrl() const
{
    return m_componentData ? m_componentData->datasheet : QString();
}

void ComponentListItemData::setComponentData(const QSharedPointer<ComponentData> &data)
{
    m_componentData = data;
    if (m_componentData) {
        // An empty name in the data leaves the row's own in place, so a name written earlier
        // through setName survives; the package below follows the same rule.
        if (!m_componentData->name.isEmpty() && m_componentData->name != m_name) {
            m_name = m_componentData->name;
            emit dataChanged();
        }
        if (!m_componentData->package.isEmpty() && m_componentData->package != m_package) {
            m_package = m_componentData->package;
            emit dataChanged();
        }
        // Pushing the description afterwards brings the new records, which may carry a text of
        // their own, into line with what the row shows.
        if (!m_descriptionUserEdited)
            m_description = m_componentData->name;
        pushDescriptionToData();
    }
    emit dataChanged();
}

void ComponentListItemData::setName(const QString &name)
{
    m_name = name;
}

void ComponentListItemData::setPackage(const QString &package)
{
    m_package = package;
}

void ComponentListItemData::setDescription(const QString &description)
{
    // Set even when the text is unchanged: confirming the shown description is enough to keep it
    // when data is attached later.
    m_descriptionUserEdited = true;
    if (description != m_description) {
        m_description = description;
        pushDescriptionToData();
        emit dataChanged();
    } else {
        pushDescriptionToData();
    }
}

void ComponentListItemData::pushDescriptionToData()
{
    if (!m_componentData)
        return;
    // Fresh copies rather than edits in place: the records handed to this row are shared with
    // the service's copies, which export threads may be reading.
    if (m_componentData->symbolData &&
        m_componentData->symbolData->info.description != m_description) {
        // Swapping the pointer leaves a reader of the old record with unchanged contents. The
        // comparison before it saves the copy when the text already matches.
        auto symbol = QSharedPointer<SymbolData>::create(*m_componentData->symbolData);
        symbol->info.description = m_description;
        m_componentData->symbolData = symbol;
    }
    if (m_componentData->footprintData &&
        m_componentData->footprintData->info.description != m_description) {
        auto footprint = QSharedPointer<FootprintData>::create(*m_componentData->footprintData);
        footprint->info.description = m_description;
        m_componentData->footprintData = footprint;
    }
}

void ComponentListItemData::setPreviewImage(const QString &imageData, int index, bool notify)
{
    if (index < 0)
        return;
    // Index 2 on an empty list appends three invalid entries, the last of which is then
    // overwritten.
    while (m_previewImages.size() <= index)
        m_previewImages.append(QVariant());
    m_previewImages[index] = imageData.isEmpty() ? QVariant() : QVariant(imageData);
    // A caller that fills several slots passes false and calls notifyPreviewImagesChanged at the
    // end, so the bindings read the list again once.
    if (notify)
        emit previewImagesChanged();
}

void ComponentListItemData::setPreviewImages(const QStringList &images)
{
    m_previewImages.clear();
    m_previewImages.reserve(images.size());
    for (const QString &image : images)
        m_previewImages.append(image.isEmpty() ? QVariant() : QVariant(image));
    emit previewImagesChanged();
}

void ComponentListItemData::notifyPreviewImagesChanged()
{
    emit previewImagesChanged();
}

void ComponentListItemData::setValid(bool valid)
{
    if (m_isValid == valid)
        return;
    m_isValid = valid;
    emit validationStatusChanged();
}

void ComponentListItemData::setRetryable(bool retryable)
{
    if (m_retryable == retryable)
        return;
    m_retryable = retryable;
    emit validationStatusChanged();
}

QString ComponentListItemData::errorMessage() const
{
    // A failure made in the language of its moment is said in the current one, a fetch's
    // failure made in the log's English as the export says it.
    if (m_errorSourceText.isEmpty()) {
        const QString text =
            RetranslatableText::retranslated(m_errorMessage).value_or(m_errorMessage);
        return m_errorIsFetchFailure ? exportMessageText(text) : text;
    }
    const QString text =
        QCoreApplication::translate(m_errorContext.constData(), m_errorSourceText.constData());
    // The detail goes in after the translation, so the lookup key stays the bare source text.
    return m_errorDetail.isEmpty() ? text : text.arg(m_errorDetail);
}

void ComponentListItemData::setErrorMessage(const QString &message)
{
    // Equal words are not enough to return early: the same words stored as a fetch failure are
    // read through exportMessageText, so the form has to match as well.
    if (m_errorSourceText.isEmpty() && !m_errorIsFetchFailure && m_errorMessage == message)
        return;
    m_errorContext.clear();
    m_errorSourceText.clear();
    m_errorDetail.clear();
    m_errorIsFetchFailure = false;
    m_errorMessage = message;
    emit validationStatusChanged();
}

void ComponentListItemData::setFetchFailureMessage(const QString &failure)
{
    // A set flag implies that no catalogue text is stored, since setCatalogueErrorMessage clears
    // the flag; only the words are left to compare.
    if (m_errorIsFetchFailure && m_errorMessage == failure)
        return;
    m_errorContext.clear();
    m_errorSourceText.clear();
    m_errorDetail.clear();
    m_errorIsFetchFailure = true;
    m_errorMessage = failure;
    emit validationStatusChanged();
}

void ComponentListItemData::setCatalogueErrorMessage(const char *context, const char *sourceText,
                                                     const QString &detail)
{
    if (m_errorContext == context && m_errorSourceText == sourceText && m_errorDetail == detail)
        return;
    m_errorContext = context;
    m_errorSourceText = sourceText;
    m_errorDetail = detail;
    m_errorIsFetchFailure = false;
    // Emptied so that a later setErrorMessage or setFetchFailureMessage does not start from the
    // words of an earlier failure.
    m_errorMessage.clear();
    emit validationStatusChanged();
}

bool ComponentListItemData::errorFollowsTheLanguage() const
{
    return hasCatalogueErrorMessage() ||
           (!m_errorMessage.isEmpty() && RetranslatableText::retranslated(m_errorMessage));
}

void ComponentListItemData::retranslateErrorMessage()
{
    if (errorFollowsTheLanguage())
        emit validationStatusChanged();
}

void ComponentListItemData::setFetching(bool fetching)
{
    if (m_isFetching == fetching)
        return;
    m_isFetching = fetching;
    emit fetchingStatusChanged();
}

void ComponentListItemData::setValidationPhase(const QString &phase)
{
    if (m_validationPhase == phase)
        return;
    m_validationPhase = phase;
    emit validationPhaseChanged();
}

void ComponentListItemData::setPreviewImageExported(bool exported)
{
    if (m_previewImageExported == exported)
        return;
    m_previewImageExported = exported;
    emit exportStatusChanged();
}

void ComponentListItemData::setDatasheetExported(bool exported)
{
    if (m_datasheetExported == exported)
        return;
    m_datasheetExported = exported;
    emit exportStatusChanged();
}

} // namespace Corvane
