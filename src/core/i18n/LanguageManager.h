#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QTranslator;

namespace Corvane {

class ConfigService;

// The interface language of the running program.
//
// Installs the translation catalogue of the current language, and Qt's own catalogue of it
// for the texts of Qt's dialogs, into the application and announces every change
// (languageChanged, then refreshRequired) so the interface can retranslate itself without a
// restart. The stored language is read from the configuration
// at creation and every accepted change is stored there.
//
// For a short protection window after creation, changes that are not forced are refused:
// controls that report their initial selection while they are built must not override the
// stored language. The window ends when its timer fires on this object's event loop.
//
// The language a start of the program is asked for (`--language`) is that start's only: it
// takes effect whatever the window, and the stored language stays the user's saved choice.
// A later change through setLanguage is stored as any, and so is a later choice of the start's
// own language.
//
// Lives on the GUI thread and is used only there.
class LanguageManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentLanguage READ currentLanguage NOTIFY languageChanged)

public:
    static constexpr std::chrono::milliseconds defaultProtectionWindow{500};

    // The process-wide manager, created on first use with the process-wide configuration.
    // It stays valid until the process ends, also once handed to a QML engine.
    static LanguageManager *instance();

    // A manager of its own, reading and storing the language through config (the
    // process-wide configuration when null). The program uses instance(); tests build their
    // own, with a shorter protection window where they need to get past it.
    explicit LanguageManager(ConfigService *config = nullptr,
                             std::chrono::milliseconds protectionWindow = defaultProtectionWindow,
                             QObject *parent = nullptr);

    // Switches to languageCode ("zh_CN", "en"); see the class comment for the protection
    // window. A forced change during the window takes effect but is not stored.
    Q_INVOKABLE void setLanguage(const QString &languageCode, bool force = false);
    // Switches to languageCode for this start of the program only: at once, also during the
    // protection window, and never stored (see the class comment).
    void setStartLanguage(const QString &languageCode);
    Q_INVOKABLE QString currentLanguage() const;
    // Always "en": the system locale is not consulted.
    Q_INVOKABLE QString detectSystemLanguage() const;

    // True until the protection window has ended.
    bool isInitializing() const { return m_initializing; }

signals:
    void languageChanged(const QString &language);
    void refreshRequired();

private:
    // Switches to languageCode and announces it; stores it when `store` is true.
    void switchTo(const QString &languageCode, bool store);
    void installTranslator(const QString &languageCode);
    // Qt's own catalogue of the language, for the buttons of its dialogs.
    void installQtTranslator(const QString &languageCode);

    ConfigService *m_config = nullptr;
    QString m_currentLanguage;
    QTranslator *m_translator = nullptr;
    QTranslator *m_qtTranslator = nullptr;
    bool m_initializing = true;
    bool m_loadedFromConfig = false;
};

} // namespace Corvane
