#pragma once

#include <QJsonObject>
#include <QString>

namespace Corvane::Test {

// The release service's latest-release query path of the project.
QString releaseApiPath();

// "https://<web host in use>:<port>" of the service host table (the loopback table in tests).
QString webOrigin();

// The saved latest-release answer with its service addresses moved to the hosts in use.
QJsonObject savedRelease();

// The saved release with this tag, a name and a page address that carry the tag.
QJsonObject releaseWithTag(const QString &tag);

// Forgets every update choice, check time and stored release of the configuration, and turns
// the automatic check off.
void forgetUpdateState();

} // namespace Corvane::Test
