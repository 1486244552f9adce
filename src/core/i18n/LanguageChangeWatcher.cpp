#include "core/i18n/LanguageChangeWatcher.h"

#include <QCoreApplication>
#include <QEvent>

namespace Corvane {

LanguageChangeWatcher::LanguageChangeWatcher(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool LanguageChangeWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of every object of the GUI thread:
    // only the application's own language change counts (the windows get copies of it).
    if (event->type() != QEvent::LanguageChange || watched != QCoreApplication::instance() ||
        m_announcementQueued)
        return false;
    m_announcementQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_announcementQueued = false;
            emit languageChanged();
        },
        Qt::QueuedConnection);
    return false;
}

} // namespace Corvane
