#include "core/network/NetworkWaitLines.h"

#include "core/network/NetworkMessages.h"

#include <atomic>
#include <memory>

namespace Corvane {

namespace {

// Whether a wait of the process is said now (see NetworkWaitLines).
std::atomic<bool> saying{false};

// One wait's turn to be said: taken when its waiting line is made, given back when the wait is
// over (the last copy of its lines goes).
struct Turn
{
    bool taken = false;

    bool take()
    {
        bool expected = false;
        taken = saying.compare_exchange_strong(expected, true);
        return taken;
    }
    ~Turn()
    {
        if (taken)
            saying.store(false);
    }
    Turn() = default;
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;
};

// The wait said by the messages `waiting` and `left` (made by NetworkMessages::text), filled
// with `arguments`.
NetworkWait saidBy(const RunStop &stop, const QString &waiting, const QString &left,
                   const QStringList &arguments)
{
    NetworkWait wait{stop, {}, {}};
    // A wait no one is told of (its stop reports to the log only: a fetch of no run) says
    // nothing, and never keeps a run's quiet.
    if (!stop.hasReporter())
        return wait;
    const auto turn = std::make_shared<Turn>();
    wait.waiting = [turn, waiting, arguments] {
        return turn->take() ? WriterMessages::filled(waiting, arguments) : QString();
    };
    wait.leftAsItWas = [turn, left, arguments] {
        return turn->taken ? WriterMessages::filled(left, arguments) : QString();
    };
    return wait;
}

QString hostOf(const QUrl &url)
{
    return url.host(QUrl::FullyDecoded);
}

} // namespace

NetworkWait NetworkWaitLines::cadData(const RunStop &stop, const QString &part, const QUrl &url)
{
    return saidBy(
        stop,
        NetworkMessages::text(
            QT_TRANSLATE_NOOP("NetworkMessages", "正在等待 %2 发来元器件 %1 的 CAD 数据")),
        NetworkMessages::text(QT_TRANSLATE_NOOP(
            "NetworkMessages", "已停止等待元器件 %1 的 CAD 数据（来自 %2）：该元器件未转换")),
        {part, hostOf(url)});
}

NetworkWait NetworkWaitLines::model3D(const RunStop &stop, const QString &part,
                                      const QString &format, const QUrl &url)
{
    return saidBy(
        stop,
        NetworkMessages::text(
            QT_TRANSLATE_NOOP("NetworkMessages", "正在等待 %3 发来元器件 %1 的 3D 模型（%2）")),
        NetworkMessages::text(QT_TRANSLATE_NOOP(
            "NetworkMessages", "已停止等待元器件 %1 的 3D 模型（%2，来自 %3）：该模型未写入")),
        {part, format, hostOf(url)});
}

NetworkWait NetworkWaitLines::datasheet(const RunStop &stop, const QString &part, const QUrl &url)
{
    return saidBy(
        stop,
        NetworkMessages::text(
            QT_TRANSLATE_NOOP("NetworkMessages", "正在等待 %2 发来元器件 %1 的数据手册")),
        NetworkMessages::text(QT_TRANSLATE_NOOP(
            "NetworkMessages", "已停止等待元器件 %1 的数据手册（来自 %2）：该数据手册未写入")),
        {part, hostOf(url)});
}

NetworkWait NetworkWaitLines::previewImage(const RunStop &stop, const QString &part, int index,
                                           const QUrl &url)
{
    return saidBy(
        stop,
        NetworkMessages::text(
            QT_TRANSLATE_NOOP("NetworkMessages", "正在等待 %2 发来元器件 %1 的第 %3 张预览图")),
        NetworkMessages::text(QT_TRANSLATE_NOOP(
            "NetworkMessages", "已停止等待元器件 %1 的第 %3 张预览图（来自 %2）：该预览图未写入")),
        {part, hostOf(url), QString::number(index + 1)});
}

} // namespace Corvane
