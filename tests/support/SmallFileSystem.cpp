#include "support/SmallFileSystem.h"

#include "support/ChildProcess.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Corvane::Test {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// What enterPrivateMounts() found, set once before main.
struct PrivateMounts
{
    bool entered = false;
    // Why not, when not entered: the step that failed and the system's error (a literal, so
    // that a probe child can hand it over through a pipe).
    const char *step = "this program does not enter a mount namespace of its own "
                       "(CORVANE_TEST_SMALL_FILE_SYSTEMS)";
    int error = 0;
    bool asAccount = false; // through a user namespace
};

PrivateMounts &privateMounts()
{
    static PrivateMounts state;
    return state;
}

struct NamespaceStep
{
    const char *name = nullptr;
    int error = 0;
};

bool stepFailed(NamespaceStep *step, const char *name)
{
    step->name = name;
    step->error = errno;
    return false;
}

bool writeProcessFile(const char *path, const char *text)
{
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const auto length = ssize_t(std::strlen(text));
    const bool written = ::write(file, text, size_t(length)) == length;
    const int error = errno;
    ::close(file);
    errno = error;
    return written;
}

// Mounts made here stay here. Inside a chroot `/` is no mount point and keeps the propagation
// of the mount it lies in: where that mount is shared, a small file system shows beside it too
// (as root; a user namespace's mounts never reach its parent's), and its unmount, which every
// SmallFileSystem makes, removes it there as well.
bool makeMountsPrivate(NamespaceStep *step)
{
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 || errno == EINVAL)
        return true;
    return stepFailed(step, "mount --make-rprivate /");
}

// The account's own user namespace, with the mount namespace it owns: the account's ids map to
// themselves, and of the capabilities a new user namespace gives, only the one to mount stays.
// Only in a process of one thread (the kernel refuses a user namespace to any other).
bool enterUserNamespace(NamespaceStep *step)
{
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return stepFailed(step, "unshare(CLONE_NEWUSER | CLONE_NEWNS)");
    char map[64];
    if (!writeProcessFile("/proc/self/setgroups", "deny"))
        return stepFailed(step, "write /proc/self/setgroups");
    std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(user), unsigned(user));
    if (!writeProcessFile("/proc/self/uid_map", map))
        return stepFailed(step, "write /proc/self/uid_map");
    std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(group), unsigned(group));
    if (!writeProcessFile("/proc/self/gid_map", map))
        return stepFailed(step, "write /proc/self/gid_map");
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3] = {};
    capabilities[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective = CAP_TO_MASK(CAP_SYS_ADMIN);
    capabilities[CAP_TO_INDEX(CAP_SYS_ADMIN)].permitted = CAP_TO_MASK(CAP_SYS_ADMIN);
    if (::syscall(SYS_capset, &header, capabilities) != 0)
        return stepFailed(step, "capset");
    return makeMountsPrivate(step);
}

// Whether the whole of enterUserNamespace() and a mount of a tmpfs work, tried in a child
// process first: a step that fails half way (a kernel that makes the namespace but refuses it
// the maps or the mount, as some security modules do) would leave this process in it as no
// account at all.
bool userNamespaceWorks(NamespaceStep *step)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return stepFailed(step, "pipe");
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return stepFailed(step, "fork");
    }
    if (child == 0) {
        NamespaceStep childStep;
        if (enterUserNamespace(&childStep) && ::mount("tmpfs", "/", "tmpfs", 0, "size=4k") != 0)
            stepFailed(&childStep, "mount -t tmpfs");
        [[maybe_unused]] const ssize_t written = ::write(channel[1], &childStep, sizeof childStep);
        ::_exit(0);
    }
    ::close(channel[1]);
    NamespaceStep childStep{"the probe of the namespace", ECHILD};
    const bool told = ::read(channel[0], &childStep, sizeof childStep) == ssize_t(sizeof childStep);
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (told && childStep.name == nullptr)
        return true;
    *step = childStep;
    return false;
}

} // namespace

void SmallFileSystem::enterPrivateMounts()
{
    PrivateMounts &state = privateMounts();
    // A child scenario shares the namespaces of the test program that started it.
    if (std::getenv(childScenarioVariable) != nullptr) {
        state.step = "a child scenario mounts nothing of its own";
        return;
    }
    // Read while the kernel still names the program by its path in this root.
    noteOwnExecutable();
    NamespaceStep step;
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            stepFailed(&step, "unshare(CLONE_NEWNS)");
        else
            makeMountsPrivate(&step);
    } else {
        state.asAccount = true;
        if (userNamespaceWorks(&step))
            enterUserNamespace(&step);
    }
    state.entered = step.name == nullptr;
    if (!state.entered) {
        state.step = step.name;
        state.error = step.error;
    }
}

bool SmallFileSystem::available()
{
    return privateMounts().entered;
}

QString SmallFileSystem::unavailableReason()
{
    const PrivateMounts &state = privateMounts();
    if (state.entered)
        return QString();
    QString reason =
        QStringLiteral("no small file system can be mounted: ") + QString::fromLatin1(state.step);
    if (state.error != 0)
        reason += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(state.error));
    if (state.asAccount)
        reason += QStringLiteral(" (an account other than root needs a user namespace for its "
                                 "mounts: the kernel must allow them, sysctl "
                                 "user.max_user_namespaces above 0 and, where it exists, "
                                 "kernel.unprivileged_userns_clone=1; or run the tests as root)");
    return reason;
}

SmallFileSystem::SmallFileSystem(int kibibytes, Kind kind)
    : m_kibibytes(kibibytes)
{
    // Never outside the program's own namespace: there the mount would be everyone's.
    if (!available()) {
        m_error = unavailableReason();
        return;
    }
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    if (kind != Kind::Tmpfs) {
        m_mounted = mountImage(kind);
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", 0,
                options.constData()) != 0) {
        m_error = QStringLiteral("mount tmpfs: ") + systemError();
        return;
    }
    m_mounted = true;
}

bool SmallFileSystem::mountImage(Kind kind)
{
    const QString image = m_image.filePath(QStringLiteral("file-system.img"));
    QFile file(image);
    if (!m_image.isValid() || !file.open(QIODevice::WriteOnly) ||
        !file.resize(qint64(m_kibibytes) * 1024)) {
        m_error = QStringLiteral("no image file");
        return false;
    }
    file.close();
    const auto run = [this](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            m_error = program + QStringLiteral(": ") +
                      (process.error() == QProcess::FailedToStart
                           ? QStringLiteral("not installed")
                           : QString::fromLocal8Bit(process.readAll()).trimmed());
            return false;
        }
        return true;
    };
    // `-o loop` sets up a loop device that goes when the file system is unmounted.
    if (kind == Kind::Ext4) {
        return run(QStringLiteral("mkfs.ext4"),
                   {QStringLiteral("-q"), QStringLiteral("-F"), image}) &&
               run(QStringLiteral("mount"),
                   {QStringLiteral("-t"), QStringLiteral("ext4"), QStringLiteral("-o"),
                    QStringLiteral("loop"), image, m_folder.path()});
    }
    if (!run(QStringLiteral("mkfs.exfat"), {image}))
        return false;
    // The kernel's driver where there is one, else the FUSE driver.
    for (const QString &type : {QStringLiteral("exfat"), QStringLiteral("exfat-fuse")}) {
        if (run(QStringLiteral("mount"), {QStringLiteral("-t"), type, QStringLiteral("-o"),
                                          QStringLiteral("loop"), image, m_folder.path()}))
            return true;
    }
    return false;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

bool SmallFileSystem::fill(int leftKibibytes)
{
    QFile filler(filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const QByteArray block(1024, 'f');
    for (;;) {
        struct statvfs state
        {
        };
        if (::statvfs(QFile::encodeName(path()).constData(), &state) != 0)
            return false;
        const qint64 free = qint64(state.f_bavail) * qint64(state.f_frsize);
        if (free <= qint64(leftKibibytes) * 1024)
            return true;
        if (filler.write(block) != block.size())
            return free <= qint64(leftKibibytes) * 1024 + block.size();
    }
}

bool SmallFileSystem::empty()
{
    return QFile::remove(filePath(QStringLiteral("filler")));
}

bool SmallFileSystem::setReadOnly(bool readOnly)
{
    const QByteArray options = "size=" + QByteArray::number(m_kibibytes) + "k,mode=0755";
    return ::mount(nullptr, QFile::encodeName(path()).constData(), nullptr,
                   MS_REMOUNT | (readOnly ? MS_RDONLY : 0), options.constData()) == 0;
}

} // namespace Corvane::Test
