#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Corvane::Test {

// One message of a Qt Linguist catalogue: its translation, and whether it is finished (no
// "type" attribute and no text of it empty). A plural message (<message numerus="yes">, the
// source says %n) is said in one form per plural form of the language (<numerusform>).
struct CatalogueMessage
{
    QString translation; // a plural message's first form
    QStringList forms;   // every text it is said in: a plural message's forms, else the one
    bool plural = false;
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

// The arguments of a message's text (%1, %2, and a plural message's %n), sorted, each once.
QStringList catalogueArguments(const QString &text);

// What is wrong with the message of `source` in `context` in `catalogue`, the catalogue of
// `language` ("en" or "zh_CN"), each fault a phrase ("no finished entry", "Chinese in its
// English: TEXT", "other arguments in its Chinese: TEXT"); empty when nothing is. Every text of
// the message is checked, each form of a plural message as the translation of any other: it is
// there and finished, it holds the source's arguments, and in English no Chinese character.
QStringList translationFaults(const TranslationCatalogue &catalogue, const QString &language,
                              const QString &context, const QString &source);

// The Latin words of the library writers' source texts (the contexts named "...Messages" but
// ExportMessages): the names of the targets' own concepts that the Chinese texts keep
// ("Decal", "Pad Stack", "FootprintArc"), which a text shown in Chinese may hold.
QSet<QString> writerConceptWords();

} // namespace Corvane::Test
