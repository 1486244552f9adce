#pragma once

#include <QString>
#include <QTranslator>

namespace Corvane::Test {

// The catalogue of `language` ("en", "zh_CN"), installed for as long as the object lives, also
// when a check of the test returns early.
class InstalledCatalogue
{
public:
    explicit InstalledCatalogue(const QString &language);
    ~InstalledCatalogue();
    InstalledCatalogue(const InstalledCatalogue &) = delete;
    InstalledCatalogue &operator=(const InstalledCatalogue &) = delete;

    bool installed() const { return m_installed; }

private:
    QTranslator m_translator;
    const bool m_installed;
};

} // namespace Corvane::Test
