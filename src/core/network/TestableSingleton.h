#pragma once

#include <QAtomicPointer>
#include <QMutex>
#include <QMutexLocker>

namespace Corvane {

// Process-wide instance of T, created on first use, with a replacement that tests can install.
//
// instance() returns the replacement when one is set, else the shared instance, which it
// creates under instanceMutex() the first time. The owner of the process (main) deletes the
// shared instance with destroyInstance(), under the same mutex. A replacement is never owned.
template<typename T>
class TestableSingleton
{
public:
    virtual ~TestableSingleton() = default;

    static T *instance()
    {
        if (T *replacement = s_replacement.loadAcquire())
            return replacement;
        QMutexLocker locker(&instanceMutex());
        if (!s_instance)
            s_instance = new T();
        return s_instance;
    }

    // Installs (or, with null, removes) the object that instance() returns instead of the
    // shared one. Not owned. For tests only.
    static void setInstanceForTesting(T *replacement) { s_replacement.storeRelease(replacement); }

    // Deletes the shared instance, if there is one, and forgets it.
    static void destroyInstance()
    {
        QMutexLocker locker(&instanceMutex());
        delete s_instance;
        s_instance = nullptr;
    }

    // Guards the creation and deletion of the shared instance.
    static QMutex &instanceMutex()
    {
        static QMutex mutex;
        return mutex;
    }

private:
    inline static T *s_instance = nullptr;
    inline static QAtomicPointer<T> s_replacement;
};

} // namespace Corvane
