#include "support/InterruptedRunFixture.h"

#include "support/CacheTestSupport.h"
#include "support/ChildProcess.h"
#include "support/ConsoleProgram.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace Corvane::Test {

bool InterruptedRunFixture::writeList(const QString &path, const QStringList &parts)
{
    return writeBytes(path, parts.join(QLatin1Char('\n')).toUtf8() + '\n');
}

QMap<QString, QByteArray> InterruptedRunFixture::libraries(const QString &output)
{
    QMap<QString, QByteArray> tree = snapshotTree(output + QStringLiteral("/M.pretty"));
    tree.insert(QStringLiteral("M.kicad_sym"), readBytes(output + QStringLiteral("/M.kicad_sym")));
    return tree;
}

void InterruptedRunFixture::prepareCache(const QStringList &modelParts)
{
    QVERIFY(m_root.isValid());
    QVERIFY(QFile::exists(corvaneExecutable()));
    const QString answers = m_root.filePath(QStringLiteral("answers"));
    QVERIFY(QDir().mkpath(answers));
    for (const QString &part : kFirstParts + kSecondParts + modelParts)
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("easyeda/%1.json").arg(part)),
                            answers + QStringLiteral("/%1.json").arg(part)));
    for (const QString &part : modelParts)
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("easyeda/%1.obj").arg(part)),
                            answers + QStringLiteral("/%1.obj").arg(part)));
    m_cache = m_root.filePath(QStringLiteral("cache"));
    QVERIFY(makeCache(answers, m_cache));
    const QString configDir = home() + QStringLiteral("/.config/Corvane/Corvane");
    QVERIFY(QDir().mkpath(configDir));
    QVERIFY(writeBytes(configDir + QStringLiteral("/config.json"), "{}"));
}

QStringList InterruptedRunFixture::arguments(const QString &list, const QString &output,
                                             const QString &language) const
{
    return {QStringLiteral("convert"),     QStringLiteral("batch"),
            QStringLiteral("-i"),          list,
            QStringLiteral("--lib-name"),  QStringLiteral("M"),
            QStringLiteral("-o"),          output,
            QStringLiteral("--cache-dir"), m_cache,
            QStringLiteral("--language"),  language};
}

void InterruptedRunFixture::makeLibraries(const QString &work, const QString &output,
                                          QMap<QString, QByteArray> *afterSecond)
{
    QVERIFY(writeList(work + QStringLiteral("/first.txt"), kFirstParts));
    QVERIFY(writeList(work + QStringLiteral("/second.txt"), kSecondParts));
    const ChildRun first =
        runCorvane(arguments(work + QStringLiteral("/first.txt"), output), home());
    QVERIFY2(first.exitCode == 0, first.standardError.constData());
    // The same second run, uninterrupted, into a copy of the first run's output.
    const QString reference = work + QStringLiteral("/reference");
    const QMap<QString, QByteArray> made = snapshotTree(output);
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        if (!it.key().endsWith(QLatin1Char('/')))
            QVERIFY(writeBytes(reference + QLatin1Char('/') + it.key(), it.value()));
    }
    const ChildRun second =
        runCorvane(arguments(work + QStringLiteral("/second.txt"), reference), home());
    QVERIFY2(second.exitCode == 0, second.standardError.constData());
    *afterSecond = libraries(reference);
    QVERIFY(*afterSecond != libraries(output));
}

} // namespace Corvane::Test
