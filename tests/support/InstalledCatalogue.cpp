/*
 * Ties a Qt translator to an object's lifetime: installed on construction only if its resource
 * file loads, removed again on destruction.
 */
#include "support/InstalledCatalogue.h"

#include <QCoreApplication>

namespace Corvane::Test {

// The translator member is declared before the flag, so it already exists when this initializer
// loads into it.
InstalledCatalogue::InstalledCatalogue(const QString &language)
    : m_installed(
          m_translator.load(QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(language)) &&
          QCoreApplication::installTranslator(&m_translator))
{}

InstalledCatalogue::~InstalledCatalogue()
{
    QCoreApplication::removeTranslator(&m_translator);
}

} // namespace Corvane::Test
