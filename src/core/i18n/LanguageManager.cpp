#include "core/i18n/LanguageManager.h"

#include "core/config/ConfigService.h"
#include "utils/UnshownText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJSEngine>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <utility>

namespace Corvane {

namespace {

QString resourceCataloguePath(const QString &languageCode)
{
    return QStringLiteral(":/i18n/translations_corvane_%1.qm").arg(languageCode);
}

// Relative to the working directory: a catalogue placed beside a development build.
QString fileSystemCataloguePath(const QString &languageCode)
{
    return QStringLiteral("resources/translations/translations_corvane_%1.qm").arg(languageCode);
}

// Qt's catalogue, for the texts of its dialogs only (their buttons, which Qt names under
// "QPlatformTheme"). Qt's other texts, the reasons of its network and file errors among them,
// stay as Qt writes them: this program recognises and shows those itself.
class QtDialogTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QPlatformTheme") != 0)
            return QString();
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

// The texts of Qt's own file chooser that Qt's catalogues of this version leave out; this
// program's catalogue carries them under Qt's context.
[[maybe_unused]] const char *const kChooserTexts[] = {
    QT_TRANSLATE_NOOP("FileDialog", "File name"),
    QT_TRANSLATE_NOOP("FileDialog", "Filter"),
};

} // namespace

LanguageManager *LanguageManager::instance()
{
    static LanguageManager *manager = nullptr;
    if (!manager) {
        manager = new LanguageManager;
        // The QML engine that receives it as a singleton must not delete it.
        QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    }
    return manager;
}

LanguageManager::LanguageManager(ConfigService *config, std::chrono::milliseconds protectionWindow,
                                 QObject *parent)
    : QObject(parent)
    , m_config(config ? config : ConfigService::instance())
    , m_currentLanguage(QStringLiteral("en"))
{
    m_currentLanguage = m_config->getLanguage();
    qInfo() << "[LanguageManager] Loaded language settings from ConfigService:"
            << m_currentLanguage;
    m_loadedFromConfig = true;

    qInfo() << "[LanguageManager] Installing translator for language:" << m_currentLanguage;
    installTranslator(m_currentLanguage);

    QTimer::singleShot(protectionWindow, this, [this] {
        m_initializing = false;
        qInfo() << "[LanguageManager] Initialization protection period ended";
    });
}

void LanguageManager::setLanguage(const QString &languageCode, bool force)
{
    qInfo() << "[LanguageManager] setLanguage() called with:" << languageCode
            << "(current:" << m_currentLanguage << ", initializing:" << m_initializing
            << ", loadedFromConfig:" << m_loadedFromConfig << ", force:" << force << ")";

    if (languageCode == m_currentLanguage) {
        // The language a `--language` gave this start, chosen by the user afterwards: their
        // choice from now on, stored as any.
        if (!m_initializing && m_config->getLanguage() != languageCode) {
            m_config->setLanguage(languageCode);
            qInfo() << "[LanguageManager] Saved language settings to ConfigService:"
                    << languageCode;
            return;
        }
        qInfo() << "[LanguageManager] Language unchanged, returning";
        return;
    }

    if (m_initializing && m_loadedFromConfig && !force) {
        qWarning() << "[LanguageManager] Refusing to override language during initialization "
                      "after loading from config. Requested:"
                   << languageCode << ", Keeping:" << m_currentLanguage;
        return;
    }

    if (m_initializing)
        qInfo() << "[LanguageManager] Skipping save during initialization";
    switchTo(languageCode, !m_initializing);
}

void LanguageManager::setStartLanguage(const QString &languageCode)
{
    qInfo() << "[LanguageManager] Language of this start:" << languageCode
            << "(stored:" << m_config->getLanguage() << ", kept)";
    if (languageCode == m_currentLanguage)
        return;
    switchTo(languageCode, false);
}

void LanguageManager::switchTo(const QString &languageCode, bool store)
{
    m_currentLanguage = languageCode;
    qInfo() << "[LanguageManager] Language changed to" << m_currentLanguage;

    if (store) {
        m_config->setLanguage(m_currentLanguage);
        qInfo() << "[LanguageManager] Saved language settings to ConfigService:"
                << m_currentLanguage;
    }

    installTranslator(m_currentLanguage);

    emit languageChanged(m_currentLanguage);
    emit refreshRequired();
    qInfo() << "[LanguageManager] Language changed signal emitted:" << m_currentLanguage;
}

QString LanguageManager::currentLanguage() const
{
    return m_currentLanguage;
}

QString LanguageManager::detectSystemLanguage() const
{
    return QStringLiteral("en");
}

void LanguageManager::installTranslator(const QString &languageCode)
{
    if (!QCoreApplication::instance()) {
        qWarning() << "[LanguageManager] QCoreApplication instance not available";
        return;
    }

    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        m_translator->deleteLater();
        m_translator = nullptr;
    }
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        m_qtTranslator->deleteLater();
        m_qtTranslator = nullptr;
    }

    auto *translator = new QTranslator(this);
    const QString resourcePath = resourceCataloguePath(languageCode);
    const QString filePath = fileSystemCataloguePath(languageCode);
    const std::pair<QString, const char *> candidates[] = {
        {resourcePath, CORVANE_FOR_LOG("[LanguageManager] [OK] Loaded translator from resource:")},
        {filePath, CORVANE_FOR_LOG("[LanguageManager] [OK] Loaded translator from filesystem:")},
    };
    for (const auto &[path, loadedMessage] : candidates) {
        if (translator->load(path)) {
            // Qt's dialogs in the same language; searched after this program's catalogue.
            installQtTranslator(languageCode);
            QCoreApplication::installTranslator(translator);
            m_translator = translator;
            qInfo() << loadedMessage << path;
            return;
        }
    }

    qWarning() << "[LanguageManager] [FAIL] Cannot load translation:" << languageCode;
    qWarning() << "[LanguageManager] Tried paths:";
    qWarning() << "  1. Resource path:" << resourcePath;
    qWarning() << "  2. File system path:" << filePath;
    translator->deleteLater();
}

void LanguageManager::installQtTranslator(const QString &languageCode)
{
    // Qt's texts are English at the source.
    if (languageCode.isEmpty() || languageCode == QLatin1String("en"))
        return;
    auto *translator = new QtDialogTranslator(this);
    // "qt_<language>" loads the catalogues of Qt's modules it names.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qt_") + languageCode, folder)) {
        qWarning() << "[LanguageManager] Qt's dialogs stay in English: no catalogue for"
                   << languageCode << "in" << folder;
        translator->deleteLater();
        return;
    }
    QCoreApplication::installTranslator(translator);
    m_qtTranslator = translator;
}

} // namespace Corvane
