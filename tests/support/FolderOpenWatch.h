#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <thread>

namespace Corvane::Test {

// Counts the opens of the files of one folder (not of its subfolders) while it lives, by file
// name, whoever opens them: this process or any other, through any code. The kernel reports
// each open (inotify); a thread of the watch takes the reports as they come, so that no number
// of opens overflows the kernel's queue. A file made in the folder by opening it counts as
// opened; one moved or linked into it does not.
class FolderOpenWatch
{
public:
    explicit FolderOpenWatch(const QString &folder);
    ~FolderOpenWatch();
    FolderOpenWatch(const FolderOpenWatch &) = delete;
    FolderOpenWatch &operator=(const FolderOpenWatch &) = delete;

    // False, with the reason in error(), when the folder cannot be watched.
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // The opens reported so far, by file name; the reports the kernel still holds are taken
    // first. False in `complete` when the kernel dropped reports (the counts are then too low).
    QHash<QString, int> opens(bool *complete = nullptr);

private:
    void takeReports();

    int m_descriptor = -1;
    QString m_error;
    QMutex m_mutex;
    QHash<QString, int> m_opens;
    bool m_overflowed = false;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

} // namespace Corvane::Test
