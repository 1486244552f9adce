#include "services/export/commit/ContentSketch.h"

#include "services/export/commit/ContentReading.h"
#include "services/export/commit/FirstPieces.h"
#include "services/export/commit/FoundPieces.h"
#include "services/export/commit/LineCutter.h"
#include "services/export/commit/SecondPieces.h"
#include "services/export/commit/SmallestHashes.h"
#include "services/export/commit/SmallestPieces.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <iterator>
#include <vector>

namespace Corvane {

namespace {

using Form = LineCutter::Form;

// The sketches of content read in its normal form, and those of earlier versions' journals,
// of content read as it is.
const QLatin1String kSketchPrefix("normal-sketch:");
const QLatin1String kDifferencesPrefix("normal-differs:");
const QLatin1String kExactSketchPrefix("sketch:");
const QLatin1String kExactDifferencesPrefix("differs:");

std::vector<quint64> hashesOf(const QString &list)
{
    std::vector<quint64> hashes;
    if (list.isEmpty())
        return hashes;
    const QStringList parts = list.split(QLatin1Char('.'));
    for (const QString &part : parts) {
        bool ok = false;
        const quint64 hash = part.toULongLong(&ok, 16);
        if (ok)
            hashes.push_back(hash);
    }
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

// The form a sketch or differences were read in.
Form formOf(const QString &text)
{
    return text.startsWith(kExactSketchPrefix) || text.startsWith(kExactDifferencesPrefix)
               ? Form::Exact
               : Form::Normal;
}

std::vector<quint64> sketchHashes(const QString &sketch)
{
    for (const QLatin1String prefix : {kSketchPrefix, kExactSketchPrefix}) {
        if (sketch.startsWith(prefix))
            return hashesOf(sketch.mid(prefix.size()));
    }
    return {};
}

QString sketchOf(const QString &path, Form form)
{
    SmallestPieces pieces;
    if (!ContentReading().addPieces(path, form, &pieces))
        return QString();
    return (form == Form::Exact ? kExactSketchPrefix : kSketchPrefix) + pieces.text();
}

// The share of `own` found (`found` of them); -1 where `own` is empty.
double shareFound(const std::vector<quint64> &own, size_t found)
{
    if (own.empty())
        return -1.0;
    return double(found) / double(own.size());
}

} // namespace

QString ContentSketch::of(const QString &path)
{
    return sketchOf(path, Form::Normal);
}

QString ContentSketch::like(const QString &path, const QString &sketch)
{
    return sketchOf(path, formOf(sketch));
}

bool ContentSketch::isSketch(const QString &text)
{
    return text.startsWith(kSketchPrefix) || text.startsWith(kExactSketchPrefix);
}

double ContentSketch::resemblance(const QString &first, const QString &second)
{
    const std::vector<quint64> a = sketchHashes(first);
    const std::vector<quint64> b = sketchHashes(second);
    // Lines read in two forms are not compared.
    if (a.empty() || b.empty() || formOf(first) != formOf(second))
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

QString ContentSketch::differences(const QString &first, const QString &second)
{
    // A file met by the same bytes (a library written again as it was, or the file itself):
    // the second holds each piece of the first and none of its own wherever it is read as the
    // first is. It is read once, as the first is and taken only as far as the second may be,
    // however large the first turns out, and no line of it is cut or hashed: a container read
    // whole, or as bytes, within the least the second may take is read alike by both (a larger
    // bound reads it the same). A container whose members pass that bound (one inflating to
    // more than twice its size) is read as any two files are.
    if (ContentReading::sameBytes(first, second)) {
        ContentReading alike(2 * QFileInfo(first).size() + ContentReading::kBlockSize);
        if (alike.addPieces(first, Form::Normal, nullptr) && !alike.boundMet())
            return kDifferencesPrefix + QLatin1Char('/');
    }
    std::deque<quint64> pieces;
    ContentReading firstRead;
    {
        FirstPieces firstPieces;
        if (!firstRead.addPieces(first, Form::Normal, &firstPieces))
            return QString();
        pieces = firstPieces.takePieces();
    }
    SmallestHashes firstSmallest;
    for (size_t index = 0; index < std::min(pieces.size(), size_t(kSize)); ++index)
        firstSmallest.add(pieces[index]);
    const QString alone = kSketchPrefix + firstSmallest.text();
    // The second is read only as far as it could share most of its pieces with the first: a
    // content more than twice as large (a large library replaced by a small one) shares little
    // with it, the sketch of the first alone tells the two apart, and what it costs is what the
    // first costs, however large the second. Its pieces are not kept: each marks the first's
    // it is, or is one of its own, of which the smallest are kept.
    ContentReading secondRead(2 * firstRead.bytes() + ContentReading::kBlockSize,
                              2 * firstRead.entries() + 16);
    SecondPieces secondPieces(pieces);
    if (!secondRead.addPieces(second, Form::Normal, &secondPieces))
        return alone;
    secondPieces.finish();
    SmallestHashes firstOnly;
    qsizetype listed = 0;
    for (size_t index = 0; index < pieces.size() && listed < kSize; ++index) {
        if (!secondPieces.holds(index)) {
            firstOnly.add(pieces[index]);
            ++listed;
        }
    }
    return kDifferencesPrefix + firstOnly.text() + QLatin1Char('/') + secondPieces.own().text();
}

ContentSketch::Nearer ContentSketch::nearer(const QString &path, const QString &differences)
{
    const Form form = formOf(differences);
    const QLatin1String prefix = form == Form::Exact ? kExactDifferencesPrefix : kDifferencesPrefix;
    if (!differences.startsWith(prefix))
        return Nearer::Neither;
    const QStringList lists = differences.mid(prefix.size()).split(QLatin1Char('/'));
    if (lists.size() != 2)
        return Nearer::Neither;
    const std::vector<quint64> firstOwn = hashesOf(lists.at(0));
    const std::vector<quint64> secondOwn = hashesOf(lists.at(1));
    if (firstOwn.empty() && secondOwn.empty())
        return Nearer::Neither;
    FoundPieces found(firstOwn, secondOwn);
    if (!ContentReading().addPieces(path, form, &found))
        return Nearer::Neither;
    double first = shareFound(firstOwn, found.firstFound());
    double second = shareFound(secondOwn, found.secondFound());
    // A version without pieces of its own (the other only added, or only removed, lines): what
    // the content lacks of the other's tells it.
    if (first < 0)
        first = 1.0 - second;
    if (second < 0)
        second = 1.0 - first;
    // Half of what the first gained is there: what the content names of the first is mostly
    // there, whatever it kept of the second.
    if (first > 0 && (first >= 0.5 || first > second))
        return Nearer::First;
    return second > first ? Nearer::Second : Nearer::Neither;
}

} // namespace Corvane
