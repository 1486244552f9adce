#include "services/export/commit/ContentSketch.h"

#include "utils/ContentHash.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Corvane {

namespace {

const QLatin1String kSketchPrefix("sketch:");

// The smallest distinct hashes, up to ContentSketch::kSize.
class Smallest
{
public:
    void add(quint64 hash)
    {
        if (m_hashes.size() == size_t(ContentSketch::kSize) && hash >= *m_hashes.rbegin())
            return;
        m_hashes.insert(hash);
        if (m_hashes.size() > size_t(ContentSketch::kSize))
            m_hashes.erase(std::prev(m_hashes.end()));
    }
    const std::set<quint64> &hashes() const { return m_hashes; }

private:
    std::set<quint64> m_hashes;
};

// Adds a hash for each line of the file `path` (without its line end, so that a line added
// after the last one leaves that one as it was), each after `prefix`; read whole: a library
// file. False when it cannot be read.
bool addLines(const QByteArray &path, const QByteArray &prefix, Smallest *pieces)
{
    // Opened by its bytes: a name need not be UTF-8.
    QFile file;
#ifdef Q_OS_UNIX
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0 ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (descriptor >= 0)
            ::close(descriptor);
        return false;
    }
#else
    file.setFileName(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
#endif
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        ContentHash hash;
        hash.addData(prefix);
        hash.addData(QByteArrayView(bytes).sliced(start, end - start));
        pieces->add(hash.result());
        start = end + 1;
    }
    return true;
}

// Adds a hash for each line of each file below the folder `path`, with the file's path below
// the root. False when something cannot be read.
bool addFiles(const QByteArray &path, const QByteArray &relative, Smallest *pieces)
{
#ifdef Q_OS_UNIX
    DIR *dir = ::opendir(path.constData());
    if (dir == nullptr)
        return false;
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    bool ok = true;
    for (const QByteArray &name : names) {
        const QByteArray below = path + '/' + name;
        const QByteArray belowRelative = relative.isEmpty() ? name : relative + '/' + name;
        struct stat info;
        if (::lstat(below.constData(), &info) != 0) {
            ok = false;
        } else if (S_ISDIR(info.st_mode)) {
            ok = addFiles(below, belowRelative, pieces) && ok;
        } else if (S_ISREG(info.st_mode)) {
            // Its lines, each with the path of the file: the same line in another file is
            // another piece.
            ok = addLines(below, belowRelative + '\0', pieces) && ok;
        } else {
            pieces->add(ContentHash::hash(belowRelative + QByteArray("\0special", 8)));
        }
    }
    return ok;
#else
    Q_UNUSED(path)
    Q_UNUSED(relative)
    Q_UNUSED(pieces)
    return false;
#endif
}

std::vector<quint64> hashesOf(const QString &sketch)
{
    std::vector<quint64> hashes;
    if (!sketch.startsWith(kSketchPrefix))
        return hashes;
    const QStringList parts = sketch.mid(kSketchPrefix.size()).split(QLatin1Char('.'));
    for (const QString &part : parts) {
        bool ok = false;
        const quint64 hash = part.toULongLong(&ok, 16);
        if (ok)
            hashes.push_back(hash);
    }
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

} // namespace

QString ContentSketch::of(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    if (path.isEmpty() || ::lstat(native.constData(), &info) != 0)
        return QString();
    Smallest pieces;
    const bool read = S_ISDIR(info.st_mode)
                          ? addFiles(native, QByteArray(), &pieces)
                          : S_ISREG(info.st_mode) && addLines(native, QByteArray(), &pieces);
    if (!read)
        return QString();
    QStringList hashes;
    for (const quint64 hash : pieces.hashes())
        hashes.append(QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0')));
    return kSketchPrefix + hashes.join(QLatin1Char('.'));
#else
    Q_UNUSED(path)
    return QString();
#endif
}

double ContentSketch::resemblance(const QString &first, const QString &second)
{
    const std::vector<quint64> a = hashesOf(first);
    const std::vector<quint64> b = hashesOf(second);
    if (a.empty() || b.empty())
        return 0.0;
    // The smallest hashes of the union, as far as both sketches tell them: those of the two
    // together up to kSize. Each of them is in both contents or in one.
    std::vector<quint64> both;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    if (both.size() > size_t(kSize))
        both.resize(size_t(kSize));
    qsizetype shared = 0;
    for (const quint64 hash : both) {
        if (std::binary_search(a.begin(), a.end(), hash) &&
            std::binary_search(b.begin(), b.end(), hash))
            ++shared;
    }
    return double(shared) / double(both.size());
}

} // namespace Corvane
