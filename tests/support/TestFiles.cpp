#include "support/TestFiles.h"

#include <QFile>
#include <QJsonDocument>

namespace Corvane::Test {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QJsonObject readAnswerResult(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path))
        .object()
        .value(QStringLiteral("result"))
        .toObject();
}

} // namespace Corvane::Test
