#include "TranslationCatalogue.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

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
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("context")) {
            inContext = true;
        } else if (xml.name() == QLatin1String("name") && inContext) {
            // The first <name> of a block names it; a message has none of its own.
            context = xml.readElementText();
            catalogue.blocks[context] += 1;
            inContext = false;
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const bool typed = xml.attributes().hasAttribute(QLatin1String("type"));
            CatalogueMessage message;
            message.translation = xml.readElementText();
            message.finished = !typed && !message.translation.isEmpty();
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

QSet<QString> writerConceptWords()
{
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
