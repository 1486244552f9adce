#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

namespace Corvane::Test {

// One message of a Qt Linguist catalogue: its translation, and whether it is finished (no
// "type" attribute and a text that is not empty).
struct CatalogueMessage
{
    QString translation;
    bool finished = false;
};

// Every message of a .ts catalogue, by context and source text. A context whose messages are
// split over two <context> blocks (a merge slip) shows in `blocks`.
struct TranslationCatalogue
{
    QHash<QString, QMap<QString, CatalogueMessage>> contexts;
    QHash<QString, int> blocks;
    QString error; // empty when the file was read whole

    QMap<QString, CatalogueMessage> context(const QString &name) const
    {
        return contexts.value(name);
    }
    CatalogueMessage message(const QString &context, const QString &source) const
    {
        return contexts.value(context).value(source);
    }
};

TranslationCatalogue readTranslationCatalogue(const QString &path);

// The project's own catalogue of a language ("en", "zh_CN").
TranslationCatalogue readProjectCatalogue(const QString &language);

// The Latin words of the library writers' source texts (the contexts named "...Messages" but
// ExportMessages): the names of the targets' own concepts that the Chinese texts keep
// ("Decal", "Pad Stack", "FootprintArc"), which a text shown in Chinese may hold.
QSet<QString> writerConceptWords();

} // namespace Corvane::Test
