#pragma once

#include <QString>
#include <QStringList>

namespace Corvane::Test {

// The words of a text shown to a user that belong to the other language than the one it is
// shown in: English words in a Chinese text, Chinese characters in an English one. Paths (the
// test's temporary and home folders whole, then from a '/' to the next blank or Chinese
// punctuation) and the names of the formats and tools are
// no words of either language, nor are those of the data and the service the parts come from.
QStringList englishWordsOf(const QString &chineseText);
QStringList chineseCharactersOf(const QString &englishText);

// The words of the other language than `language` ("en" or "zh_CN") in the text.
QStringList otherLanguageWordsOf(const QString &text, const QString &language);

} // namespace Corvane::Test
