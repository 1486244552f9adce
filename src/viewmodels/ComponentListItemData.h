#pragma once

#include "model/ComponentData.h"

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Corvane {

// One row of the component list: what the list's QML delegates show of one part.
//
// A passive holder: the list view model creates it, writes it through the setters below (QML
// only reads) and decides every change of its validation phase ("idle", "validating",
// "fetching_preview", "completed", "failed"). Each setter announces only a real change, through
// the row's own signals, so the delegates re-read just what changed.
//
// The row keeps the part's data as a shared pointer. A description the user edits goes into the
// symbol and footprint information of that data; the row gives its data fresh copies of the two
// records for it, because the records it was handed may be read by export threads at the same
// time.
//
// GUI thread only.
class ComponentListItemData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString componentId READ componentId CONSTANT)
    Q_PROPERTY(QString name READ name NOTIFY dataChanged)
    Q_PROPERTY(QString package READ package NOTIFY dataChanged)
    Q_PROPERTY(QString description READ description NOTIFY dataChanged)
    Q_PROPERTY(QVariantList previewImages READ previewImages NOTIFY previewImagesChanged)
    Q_PROPERTY(int previewImageCount READ previewImageCount NOTIFY previewImagesChanged)
    Q_PROPERTY(bool isValid READ isValid NOTIFY validationStatusChanged)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY fetchingStatusChanged)
    Q_PROPERTY(QString validationPhase READ validationPhase NOTIFY validationPhaseChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY validationStatusChanged)
    Q_PROPERTY(bool retryable READ retryable NOTIFY validationStatusChanged)
    Q_PROPERTY(QString datasheetUrl READ datasheetUrl NOTIFY datasheetChanged)
    Q_PROPERTY(bool previewImageExported READ previewImageExported NOTIFY exportStatusChanged)
    Q_PROPERTY(bool datasheetExported READ datasheetExported NOTIFY exportStatusChanged)

public:
    // componentId: the upper-case part number; it never changes.
    ComponentListItemData(const QString &componentId, QObject *parent);

    QString componentId() const { return m_componentId; }
    QString name() const { return m_name; }
    QString package() const { return m_package; }
    QString description() const { return m_description; }
    bool descriptionUserEdited() const { return m_descriptionUserEdited; }
    // One entry per slot, slot 0 first: an invalid QVariant for an empty slot, else the image
    // text as the list view model gave it (as a rule Base64 image bytes, no "data:" prefix).
    QVariantList previewImages() const { return m_previewImages; }
    // Entries that hold a non-empty text.
    int previewImageCount() const;
    bool isValid() const { return m_isValid; }
    bool isFetching() const { return m_isFetching; }
    QString validationPhase() const { return m_validationPhase; }
    // A text of the program's own catalogue in the language now in force; any other text as it
    // was set.
    QString errorMessage() const;
    bool retryable() const { return m_retryable; }
    // The datasheet address of the attached data; empty without data.
    QString datasheetUrl() const;
    bool previewImageExported() const { return m_previewImageExported; }
    bool datasheetExported() const { return m_datasheetExported; }
    QSharedPointer<ComponentData> componentData() const { return m_componentData; }

    // Attaches the part's data (null detaches it): takes over a non-empty name and package,
    // sets the description to the name unless the user edited it, and puts the description into
    // the data. Emits dataChanged up to three times.
    void setComponentData(const QSharedPointer<ComponentData> &data);
    // Plain assignments; the caller emits dataChanged once it is done.
    void setName(const QString &name);
    void setPackage(const QString &package);
    // The user's edit: from now on attaching data keeps this description.
    void setDescription(const QString &description);
    // A negative index is ignored; missing slots before index are added empty.
    void setPreviewImage(const QString &imageData, int index, bool notify);
    void setPreviewImages(const QStringList &images);
    void notifyPreviewImagesChanged();
    void setValid(bool valid);
    void setRetryable(bool retryable);
    // A text from outside (a server's answer, a path): shown as it is in every language.
    void setErrorMessage(const QString &message);
    // A text of the program's own catalogue, kept untranslated with its context (both static
    // strings marked with QT_TRANSLATE_NOOP) so that it follows the interface language. A
    // non-empty detail (the failure's own words) fills the text's %1 in every language.
    void setCatalogueErrorMessage(const char *context, const char *sourceText,
                                  const QString &detail = QString());
    // A fetch's failure as the fetch gave it: the program's own texts in it (a network refusal,
    // a cache failure, made in the log's English) said in the interface language as the export
    // says them (exportMessageText), any other words as they came.
    void setFetchFailureMessage(const QString &failure);
    bool hasCatalogueErrorMessage() const
    {
        return !m_errorSourceText.isEmpty() || m_errorIsFetchFailure;
    }
    // Whether the error is said anew in another language: a catalogue text, a fetch's failure,
    // or a text made in the language of its moment (RetranslatableText); not a data text.
    bool errorFollowsTheLanguage() const;
    // After the interface language changed: an error that follows it is announced again
    // (validationStatusChanged) so that its readers take the new translation.
    void retranslateErrorMessage();
    void setFetching(bool fetching);
    void setValidationPhase(const QString &phase);
    void setPreviewImageExported(bool exported);
    void setDatasheetExported(bool exported);

signals:
    void dataChanged();
    void previewImagesChanged();
    void validationStatusChanged();
    void fetchingStatusChanged();
    void validationPhaseChanged();
    void datasheetChanged();
    void exportStatusChanged();

private:
    void pushDescriptionToData();

    const QString m_componentId;
    QString m_name;
    QString m_package;
    QString m_description;
    bool m_descriptionUserEdited = false;
    QVariantList m_previewImages;
    bool m_isValid = true;
    bool m_isFetching = false;
    QString m_validationPhase = QStringLiteral("idle");
    QString m_errorMessage;
    QByteArray m_errorContext;
    QByteArray m_errorSourceText;
    QString m_errorDetail;
    bool m_errorIsFetchFailure = false;
    bool m_retryable = true;
    QSharedPointer<ComponentData> m_componentData;
    bool m_previewImageExported = false;
    bool m_datasheetExported = false;
};

} // namespace Corvane
