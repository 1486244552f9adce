#include "support/LanguageWords.h"

#include <QDir>
#include <QRegularExpression>

namespace Corvane::Test {

namespace {

QString withoutPaths(QString text)
{
    // The folders a test works in may hold blanks and words of their own ("/tmp/My Files"):
    // they go whole first, then what is left of each path.
    for (const QString &folder :
         {QDir::tempPath(), QDir(QDir::tempPath()).canonicalPath(), QDir::homePath()}) {
        if (folder.size() > 1)
            text.replace(folder, QStringLiteral("/"));
    }
    static const QRegularExpression path(QStringLiteral("/[^\\s：（），；]*"));
    return text.remove(path);
}

} // namespace

QStringList englishWordsOf(const QString &chineseText)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QStringList names{
        QStringLiteral("KiCad"), QStringLiteral("PADS"), QStringLiteral("Eagle"),
        QStringLiteral("STEP"), QStringLiteral("WRL"), QStringLiteral("ASCII"),
        QStringLiteral("ZIP"), QStringLiteral("XML"), QStringLiteral("Altium"),
        QStringLiteral("Horizon"), QStringLiteral("Pool"), QStringLiteral("LibrePCB"),
        QStringLiteral("Allegro"), QStringLiteral("CADSTAR"), QStringLiteral("PcbLib"),
        QStringLiteral("SchLib"),
        // The names of the data and the service the parts come from.
        QStringLiteral("CAD"), QStringLiteral("JSON"), QStringLiteral("API"),
        QStringLiteral("EasyEDA"), QStringLiteral("OBJ"), QStringLiteral("UUID"),
        // Horizon's own tooling: the interpreter that runs it, its module and the steps it is
        // run for.
        QStringLiteral("Python"), QStringLiteral("horizon"), QStringLiteral("PoolUpdater"),
        QStringLiteral("PoolManager")};
    // Names of more than one word, taken out whole.
    static const QStringList phrases{QStringLiteral("Allegro Import Package")};
    QStringList words;
    QString rest = withoutPaths(chineseText);
    for (const QString &phrase : phrases)
        rest.remove(phrase);
    for (auto it = word.globalMatch(rest); it.hasNext();) {
        const QString found = it.next().captured();
        if (!names.contains(found))
            words << found;
    }
    return words;
}

QStringList chineseCharactersOf(const QString &englishText)
{
    static const QRegularExpression chinese(
        QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]+"));
    QStringList found;
    const QString rest = withoutPaths(englishText);
    for (auto it = chinese.globalMatch(rest); it.hasNext();)
        found << it.next().captured();
    return found;
}

QStringList otherLanguageWordsOf(const QString &text, const QString &language)
{
    return language == QLatin1String("en") ? chineseCharactersOf(text) : englishWordsOf(text);
}

} // namespace Corvane::Test
