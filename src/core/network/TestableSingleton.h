#pragma once

#include <QAtomicPointer>
#include <QMutex>
#include <QMutexLocker>

namespace Corvane {

// Process-wide instance of T, created on first use, with a replacement that tests can install.
//
// instance() returns the replacement when one is set, else the shared instance, which it
// creates under instanceMutex() the first time. A caller keeps only the address, so the shared
// instance must outlive every thread that may still use it: destroyInstance() is for a test that
// knows no other thread holds it. A replacement is never owned.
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

    // The shared instance when one has been made, else null; makes none.
    static T *existingInstance()
    {
        QMutexLocker locker(&instanceMutex());
        return s_instance;
    }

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
