#pragma once

#include <QString>
#include <QStringList>

namespace Corvane {

// A release version read by Semantic Versioning 2.0.0: "1.2.3", optionally with a lower-case
// "v" before it, a pre-release part ("-rc.1") and build metadata ("+build.7"). Minor and patch
// may be left out ("v3.2" is 3.2.0). Build metadata is accepted but not kept: it plays no part
// in precedence.
struct SemanticVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;
    QStringList prerelease; // the dot-separated pre-release identifiers, in order
    bool valid = false;

    // Reads a version text (trimmed first); an invalid, all-zero value when it does not parse.
    static SemanticVersion parse(const QString &text);

    // -1 when this version has lower precedence than `other`, 1 when higher, 0 when equal.
    int compare(const SemanticVersion &other) const;
};

// "major.minor.patch", then "-" and the pre-release identifiers when there are any, then the
// build metadata from the first "+" on when the text has one; empty when the text is no version.
QString normalizeVersion(const QString &text);

// True when both texts are versions and `candidate` has higher precedence than `current`.
bool isNewerVersion(const QString &current, const QString &candidate);

} // namespace Corvane
