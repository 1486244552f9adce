/*
 * Reads Qt Linguist .ts files into maps of messages and checks single messages against their
 * source text. One streaming pass fills the catalogue, and the project variant only builds the
 * path for it. The fault check looks up one message and compares the arguments of each of its
 * forms with those of the source. The concept words come from the source texts of the zh_CN
 * catalogue, not from its translations. No catalogue is cached here, so each read parses the file
 * again.
 */
#include "TranslationCatalogue.h"

#include "support/LanguageWords.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace Corvane::Test {

TranslationCatalogue readTranslationCatalogue(const QString &path)
{
    TranslationCatalogue catalogue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        catalogue.error = QStringLiteral("cannot read ") + path;
        return catalogue;
    }
    QXmlStreamReader xml(&file);
    QString context;
    bool inContext = false;
    QString source;
    // The context, source and plural flag stay set between elements: a translation is filed under
    // the values read last, so each must come before it in the file.
    bool plural = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("message")) {
            plural = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (xml.name() == QLatin1String("context")) {
            inContext = true;
        } else if (xml.name() == QLatin1String("name") && inContext) {
            // The first <name> of a block names it; a message has none of its own.
            context = xml.readElementText();
            // The count starts at zero for a new name, so 2 means that two blocks carry it.
            catalogue.blocks[context] += 1;
            inContext = false;
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The presence of the attribute decides, whatever its value: "unfinished" and
            // "vanished" both count as not finished.
            const bool typed = xml.attributes().hasAttribute(QLatin1String("type"));
            CatalogueMessage message;
            message.plural = plural;
            if (plural) {
                // Each child must be consumed whole, or the loop would step into its content
                // instead of on to the next sibling.
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("numerusform"))
                        message.forms
                            << xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    else
                        xml.skipCurrentElement();
                }
            } else {
                message.forms << xml.readElementText();
            }
            // Gives an empty string when a plural message has no forms at all.
            message.translation = message.forms.value(0);
            message.finished = !typed && !message.forms.isEmpty() &&
                               std::none_of(message.forms.cbegin(), message.forms.cend(),
                                            [](const QString &form) { return form.isEmpty(); });
            // A source that occurs twice in a context keeps its later entry, and split blocks of
            // one name merge here.
            catalogue.contexts[context].insert(source, message);
        }
    }
    if (xml.hasError())
        catalogue.error = path + QStringLiteral(": ") + xml.errorString();
    return catalogue;
}

TranslationCatalogue readProjectCatalogue(const QString &language)
{
    return readTranslationCatalogue(
        QStringLiteral(CORVANE_SOURCE_DIR "/i18n/translations_corvane_%1.ts").arg(language));
}

QStringList catalogueArguments(const QString &text)
{
    // Takes all digits, so "%10" is one argument and not "%1" followed by a zero.
    static const QRegularExpression argument(QStringLiteral("%(?:\\d+|n)"));
    QStringList found;
    for (auto it = argument.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    found.removeDuplicates();
    return found;
}

QStringList translationFaults(const TranslationCatalogue &catalogue, const QString &language,
                              const QString &context, const QString &source)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const bool english = language == QLatin1String("en");
    // An unknown context or source gives a default message, whose finished flag is false, so it
    // takes the same return as an unfinished one.
    const CatalogueMessage message = catalogue.message(context, source);
    if (!message.finished)
        return {QStringLiteral("no finished entry in translations_corvane_%1.ts").arg(language)};
    QStringList faults;
    for (const QString &form : message.forms) {
        if (english && (form.contains(han) || !chineseCharactersOf(form).isEmpty()))
            faults << QStringLiteral("Chinese in its English: ") + form;
        else if (catalogueArguments(form) != catalogueArguments(source))
            faults << (english ? QStringLiteral("other arguments in its English: ")
                               : QStringLiteral("other arguments in its Chinese: ")) +
                          form;
    }
    return faults;
}

QSet<QString> writerConceptWords()
{
    // Lone letters drop out, such as the n of "%n", and "Pad Stack" gives two separate words.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QSet<QString> words;
    const TranslationCatalogue chinese = readProjectCatalogue(QStringLiteral("zh_CN"));
    for (auto context = chinese.contexts.cbegin(); context != chinese.contexts.cend(); ++context) {
        if (!context.key().endsWith(QLatin1String("Messages")) ||
            context.key() == QLatin1String("ExportMessages"))
            continue;
        for (auto source = context->keyBegin(); source != context->keyEnd(); ++source) {
            for (auto it = word.globalMatch(*source); it.hasNext();)
                words.insert(it.next().captured());
        }
    }
    return words;
}

} // namespace Corvane::Test
