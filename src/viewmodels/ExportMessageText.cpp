#include "viewmodels/ExportMessageText.h"

#include "viewmodels/FetchErrorClassifiers.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <optional>

namespace Corvane {

namespace {

const char kContext[] = "ExportMessages";

// A whole text of the export and its source text in the catalogue.
struct KnownText
{
    const char *text;
    const char *source;
};

const KnownText kKnownTexts[] = {
    {"Component preload data missing", QT_TRANSLATE_NOOP("ExportMessages", "未能读取元器件数据")},
    {"Export cancelled", QT_TRANSLATE_NOOP("ExportMessages", "导出已取消")},
    {"Cancelled", QT_TRANSLATE_NOOP("ExportMessages", "已取消")},
    {"LibrePCB 库缺少 STEP 3D 模型",
     QT_TRANSLATE_NOOP("ExportMessages", "LibrePCB 库缺少 STEP 3D 模型")},
    {"Allegro Import Package 缺少 STEP 3D 模型",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro Import Package 缺少 STEP 3D 模型")},
    {"Horizon Pool 缺少 STEP 3D 模型",
     QT_TRANSLATE_NOOP("ExportMessages", "Horizon Pool 缺少 STEP 3D 模型")},
    {"STEP 3D model was not embedded in PcbLib",
     QT_TRANSLATE_NOOP("ExportMessages", "STEP 3D 模型未嵌入 PcbLib")},
    {"Allegro Import Package 导出失败，3D 模型未写入最终包",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro Import Package 导出失败，3D 模型未写入最终包")},
    {"LibrePCB 导出失败，3D 模型未写入最终库",
     QT_TRANSLATE_NOOP("ExportMessages", "LibrePCB 导出失败，3D 模型未写入最终库")},
    {"Horizon Pool 导出失败，3D 模型未写入最终库",
     QT_TRANSLATE_NOOP("ExportMessages", "Horizon Pool 导出失败，3D 模型未写入最终库")},
    {"Altium PcbLib 导出失败，3D 模型未写入最终库",
     QT_TRANSLATE_NOOP("ExportMessages", "Altium PcbLib 导出失败，3D 模型未写入最终库")},
};

// Texts of the export that end in a detail (a path, a symbol name), by their fixed start, with
// the catalogue text that takes the detail as %1.
struct KnownPrefix
{
    const char *prefix;
    const char *source;
};

const KnownPrefix kKnownPrefixes[] = {
    {"Altium PcbLib 暂不支持在已有库上追加或更新，已拒绝覆盖: ",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "Altium PcbLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1")},
    {"Altium SchLib 暂不支持在已有库上追加或更新，已拒绝覆盖: ",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "Altium SchLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1")},
    {"LibrePCB: 多部件符号当前未实现安全拆分：",
     QT_TRANSLATE_NOOP("ExportMessages", "LibrePCB: 多部件符号当前未实现安全拆分：%1")},
};

// A failed symbol library gives the writer's reason after this start; the reason is shown as
// it would be alone.
const char kSymbolLibraryFailedPrefix[] = "Failed to export symbol library: ";
const char kSymbolLibraryFailedSource[] = QT_TRANSLATE_NOOP("ExportMessages", "符号库导出失败：%1");
const char kFootprintLibraryFailedPrefix[] = "Failed to export footprint library: ";
const char kFootprintLibraryFailedSource[] =
    QT_TRANSLATE_NOOP("ExportMessages", "封装库导出失败：%1");

// The refusal of a library that another conversion writes: library name, folder and the
// optional process number.
const char kLockedSource[] = QT_TRANSLATE_NOOP(
    "ExportMessages", "库“%1”（%2）正在被另一个转换写入%3；未做任何更改。请在它完成后重试。");
const char kLockedProcessSource[] = QT_TRANSLATE_NOOP("ExportMessages", "（进程 %1）");

// A part the preload could not fetch fails with the fetch's words; the two the component list
// shows in the interface language are shown so here too, from the same catalogue entries.
const char kFetchContext[] = "ComponentListViewModel";
const char kNotFoundSource[] = "元器件不存在（404）";
const char kNetworkErrorSource[] = "网络错误，无法连接到服务，请检查网络后重试：%1";

QString translated(const char *source)
{
    return QCoreApplication::translate(kContext, source);
}

// The system's words for the failures of a write that a user can mend (Qt's and the C
// library's texts, which are English), the catalogue's, the cause a failed part's text leads
// with, and the cause the status of a run names when all its failures share the reason (in the
// plain English of the status, and the catalogue's).
struct SystemCause
{
    const char *reason;
    const char *reasonSource;
    const char *leadSource;
    const char *statusWords;
    const char *statusSource;
};

const SystemCause kSystemCauses[] = {
    {"No space left on device", QT_TRANSLATE_NOOP("ExportMessages", "设备上没有空间"),
     QT_TRANSLATE_NOOP("ExportMessages", "磁盘已满"), "the disk is full",
     QT_TRANSLATE_NOOP("ExportStatus", "磁盘已满")},
    {"Permission denied", QT_TRANSLATE_NOOP("ExportMessages", "权限不够"),
     QT_TRANSLATE_NOOP("ExportMessages", "没有写入权限"), "there is no permission to write",
     QT_TRANSLATE_NOOP("ExportStatus", "没有写入权限")},
    {"Read-only file system", QT_TRANSLATE_NOOP("ExportMessages", "只读文件系统"),
     QT_TRANSLATE_NOOP("ExportMessages", "磁盘为只读"), "the disk is read-only",
     QT_TRANSLATE_NOOP("ExportStatus", "磁盘为只读")},
    {"Disk quota exceeded", QT_TRANSLATE_NOOP("ExportMessages", "超出磁盘限额"),
     QT_TRANSLATE_NOOP("ExportMessages", "磁盘配额已用完"), "the disk quota is used up",
     QT_TRANSLATE_NOOP("ExportStatus", "磁盘配额已用完")},
};

// A part's text that leads with its cause: cause, system reason, the rest of the text.
const char kLeadSource[] = QT_TRANSLATE_NOOP("ExportMessages", "%1（%2）：%3");

const SystemCause *systemCauseIn(const QString &message)
{
    for (const SystemCause &cause : kSystemCauses) {
        if (message.contains(QLatin1String(cause.reason)))
            return &cause;
    }
    return nullptr;
}

// A write that failed, with the system's reason as the last capture, and its catalogue text
// (the captures as %1, %2).
struct KnownWriteFailure
{
    const char *pattern;
    const char *source;
};

const KnownWriteFailure kWriteFailures[] = {
    {"Failed to write file: (.*) \\((.*)\\)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法写入文件 %1：%2")},
    {"Failed to open file for writing: (.*) \\((.*)\\)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法写入文件 %1：%2")},
    {"Failed to write the WRL model: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法写入 WRL 3D 模型：%1")},
    {"Failed to write the STEP model: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法写入 STEP 3D 模型：%1")},
    {"Cannot write into the output folder (.*): (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法写入输出文件夹 %1：%2")},
    {"Cannot write into the backup folder (.*): (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法写入备份文件夹 %1：%2")},
    {"Cannot create the folder (.*): (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法创建文件夹 %1：%2")},
    {"Cannot make the new libraries durable in (.*): (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法将新库可靠地写入 %1：%2")},
    {"Cannot make a backup in the backup folder (.*): (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法在备份文件夹 %1 中备份：%2")},
    {"Cannot make a backup in (.*): (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法在 %1 中备份：%2")},
    {"Cannot put the new (.*) in place: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法将新的 %1 放到位：%2")},
    {"Failed to commit symbol library files: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "符号库文件提交失败：%1")},
    {"Failed to commit 3D model files: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "3D 模型文件提交失败：%1")},
    {"Failed to commit preview images: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "预览图提交失败：%1")},
    {"Failed to commit datasheet: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "数据手册提交失败：%1")},
    // The line-oriented writers' own texts, each with the path where it has one.
    {"PADS: 无法写入文件 (.*)", QT_TRANSLATE_NOOP("ExportMessages", "PADS: 无法写入文件 %1")},
    {"PADS: 写入文件时发生 I/O 错误 (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "PADS: 写入文件时发生 I/O 错误 %1")},
    {"PADS: 无法写入符号库 (.*)", QT_TRANSLATE_NOOP("ExportMessages", "PADS: 无法写入符号库 %1")},
    {"P-CAD: 无法写入符号库：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "P-CAD: 无法写入符号库：%1")},
    {"P-CAD: 无法写入文件：(.*)", QT_TRANSLATE_NOOP("ExportMessages", "P-CAD: 无法写入文件：%1")},
    {"P-CAD: 写入文件时发生 I/O 错误：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "P-CAD: 写入文件时发生 I/O 错误：%1")},
    {"CADSTAR: 无法写入完整 ASCII 库：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "CADSTAR: 无法写入完整 ASCII 库：%1")},
    {"CADSTAR: 无法写入 ASCII 库：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "CADSTAR: 无法写入 ASCII 库：%1")},
    {"CADSTAR: 无法写入符号库：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "CADSTAR: 无法写入符号库：%1")},
    {"CADSTAR: 写入文件时发生 I/O 错误：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "CADSTAR: 写入文件时发生 I/O 错误：%1")},
    {"无法写入 Xpedition 封装 ZIP：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法写入 Xpedition 封装 ZIP：%1")},
    {"无法写入 Xpedition 符号 ZIP：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法写入 Xpedition 符号 ZIP：%1")},
    {"OrCAD Capture XML 无法写入文件：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "OrCAD Capture XML 无法写入文件：%1")},
    {"OrCAD Capture XML 写入过程中发生错误：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "OrCAD Capture XML 写入过程中发生错误：%1")},
    {"Eagle: 无法写入文件 (.*)", QT_TRANSLATE_NOOP("ExportMessages", "Eagle: 无法写入文件 %1")},
    {"Eagle: 无法写入符号库：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Eagle: 无法写入符号库：%1")},
    {"Eagle: 无法写入完整库：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Eagle: 无法写入完整库：%1")},
    {"Horizon: 文件提交失败：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Horizon: 文件提交失败：%1")},
    {"Horizon: 无法写入文件：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Horizon: 无法写入文件：%1")},
    {"Horizon: 无法提交 3D 模型文件：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Horizon: 无法提交 3D 模型文件：%1")},
    {"Allegro: 无法写入规范化封装数据 (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro: 无法写入规范化封装数据 %1")},
    {"Allegro: 无法写入 Padstack (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro: 无法写入 Padstack %1")},
    {"Allegro: 无法写入 Shape 依赖 (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro: 无法写入 Shape 依赖 %1")},
    {"Allegro: 无法写入 STEP 模型 (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro: 无法写入 STEP 模型 %1")},
    {"Allegro: 无法写入符号规范化数据：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro: 无法写入符号规范化数据：%1")},
    {"Altium PcbLib 写入文件失败：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Altium PcbLib 写入文件失败：%1")},
    {"Altium SchLib 写入文件失败：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Altium SchLib 写入文件失败：%1")},
};

// Whole texts of the commit and of the writers that carry no detail.
const KnownText kFixedFailures[] = {
    {"Failed to commit 3D model files", QT_TRANSLATE_NOOP("ExportMessages", "3D 模型文件提交失败")},
    {"Failed to commit preview images", QT_TRANSLATE_NOOP("ExportMessages", "预览图提交失败")},
    {"Failed to commit datasheet", QT_TRANSLATE_NOOP("ExportMessages", "数据手册提交失败")},
    {"Failed to commit the libraries", QT_TRANSLATE_NOOP("ExportMessages", "库提交失败")},
    {"Failed to create 3D model temporary path",
     QT_TRANSLATE_NOOP("ExportMessages", "无法创建 3D 模型的临时文件")},
    {"The run was cancelled before its libraries were committed",
     QT_TRANSLATE_NOOP("ExportMessages", "转换在提交库之前已取消")},
    {"Left out: its footprint was not written",
     QT_TRANSLATE_NOOP("ExportMessages", "未写入：它的封装未能写入")},
    {"Left out: its symbol was not written",
     QT_TRANSLATE_NOOP("ExportMessages", "未写入：它的符号未能写入")},
    {"Not written: no library of this run holds the part",
     QT_TRANSLATE_NOOP("ExportMessages", "未写入：本次转换没有库包含此元器件")},
    {"PADS: 写入符号库时发生 I/O 错误",
     QT_TRANSLATE_NOOP("ExportMessages", "PADS: 写入符号库时发生 I/O 错误")},
    {"P-CAD: 写入符号库时发生 I/O 错误",
     QT_TRANSLATE_NOOP("ExportMessages", "P-CAD: 写入符号库时发生 I/O 错误")},
    {"Allegro: 无法写入 manifest.json",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro: 无法写入 manifest.json")},
    {"Allegro: 无法写入 Import Package 使用说明",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro: 无法写入 Import Package 使用说明")},
    {"Allegro: 无法写入符号 Import Package 清单或说明",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro: 无法写入符号 Import Package 清单或说明")},
};

// A writer's text with the system's reason after it in parentheses, and the catalogue text
// that puts them together.
const char kWithReasonSource[] = QT_TRANSLATE_NOOP("ExportMessages", "%1（%2）");

std::optional<QString> knownMessageText(const QString &message);

// A text of the export in the current language; any other text as it came.
QString messageBodyText(const QString &message)
{
    return knownMessageText(message).value_or(message);
}

std::optional<QString> writeFailureText(const QString &message)
{
    for (const KnownWriteFailure &known : kWriteFailures) {
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QString::fromUtf8(known.pattern)));
        const QRegularExpressionMatch match = pattern.match(message);
        if (!match.hasMatch())
            continue;
        const QString text = translated(known.source);
        // The last capture is a reason or a text of its own; a first one is a path or a name.
        if (match.lastCapturedIndex() == 1)
            return text.arg(messageBodyText(match.captured(1)));
        return text.arg(match.captured(1), messageBodyText(match.captured(2)));
    }
    return std::nullopt;
}

// The system's reason out of the text (": reason", "(reason)" and the like), to be said once
// at the front.
QString withoutReason(QString text, const QString &reason)
{
    const QString separators[][2] = {
        {QStringLiteral("："), QString()},
        {QStringLiteral(": "), QString()},
        {QStringLiteral(" ("), QStringLiteral(")")},
        {QStringLiteral("（"), QStringLiteral("）")},
    };
    for (const auto &pair : separators) {
        const QString piece = pair[0] + reason + pair[1];
        const qsizetype at = text.lastIndexOf(piece);
        if (at >= 0)
            return text.remove(at, piece.size());
    }
    return text;
}

} // namespace

namespace {

std::optional<QString> knownMessageText(const QString &message)
{
    for (const KnownText &known : kKnownTexts) {
        if (message == QString::fromUtf8(known.text))
            return translated(known.source);
    }
    for (const KnownText &known : kFixedFailures) {
        if (message == QString::fromUtf8(known.text))
            return translated(known.source);
    }
    for (const SystemCause &cause : kSystemCauses) {
        if (message == QLatin1String(cause.reason))
            return translated(cause.reasonSource);
    }
    for (const KnownPrefix &known : kKnownPrefixes) {
        const QString prefix = QString::fromUtf8(known.prefix);
        if (message.startsWith(prefix))
            return translated(known.source).arg(message.mid(prefix.size()));
    }
    const QString symbolLibrary = QString::fromLatin1(kSymbolLibraryFailedPrefix);
    if (message.startsWith(symbolLibrary))
        return translated(kSymbolLibraryFailedSource)
            .arg(messageBodyText(message.mid(symbolLibrary.size())));
    const QString footprintLibrary = QString::fromLatin1(kFootprintLibraryFailedPrefix);
    if (message.startsWith(footprintLibrary))
        return translated(kFootprintLibraryFailedSource)
            .arg(messageBodyText(message.mid(footprintLibrary.size())));
    static const QRegularExpression locked(
        QStringLiteral("^Library \"(.*)\" in (.*) is being written by another conversion"
                       "(?: \\(process (\\d+)\\))?; nothing was changed\\. "
                       "Run again when it has finished\\.$"));
    const QRegularExpressionMatch match = locked.match(message);
    if (match.hasMatch()) {
        const QString process = match.captured(3).isEmpty()
                                    ? QString()
                                    : translated(kLockedProcessSource).arg(match.captured(3));
        return translated(kLockedSource).arg(match.captured(1), match.captured(2), process);
    }
    // A writer's text with the system's reason after it: both in the current language.
    static const QRegularExpression withReason(QStringLiteral("^(.*) \\(([^()]+)\\)$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch reasoned = withReason.match(message);
    if (reasoned.hasMatch()) {
        if (const std::optional<QString> text = knownMessageText(reasoned.captured(1)))
            return translated(kWithReasonSource).arg(*text, messageBodyText(reasoned.captured(2)));
    }
    if (const std::optional<QString> writeFailure = writeFailureText(message))
        return *writeFailure;
    if (isNotFoundFetchError(message))
        return QCoreApplication::translate(kFetchContext, kNotFoundSource);
    if (isNetworkFetchError(message))
        return QCoreApplication::translate(kFetchContext, kNetworkErrorSource).arg(message);
    return std::nullopt;
}

} // namespace

QString exportMessageText(const QString &message)
{
    const QString text = messageBodyText(message);
    const SystemCause *cause = systemCauseIn(message);
    if (cause == nullptr)
        return text;
    // The cause first: a long path after it may be cut off, the reason is not.
    const QString reason = translated(cause->reasonSource);
    return translated(kLeadSource)
        .arg(translated(cause->leadSource), reason, withoutReason(text, reason));
}

QString exportSystemReason(const QString &message)
{
    const SystemCause *cause = systemCauseIn(message);
    return cause != nullptr ? QString::fromLatin1(cause->reason) : QString();
}

QString exportCauseStatusWords(const QString &systemReason)
{
    for (const SystemCause &cause : kSystemCauses) {
        if (systemReason == QLatin1String(cause.reason))
            return QStringLiteral("%1 (%2)").arg(QLatin1String(cause.statusWords), systemReason);
    }
    return QString();
}

namespace {

const char kStatusContext[] = "ExportStatus";

// A status line of the run (a whole line, its numbers and texts captured) and its catalogue
// text, which takes the captures as %1, %2, ...
struct KnownStatus
{
    const char *pattern;
    const char *source;
};

const KnownStatus kKnownStatuses[] = {
    {"Ready", QT_TRANSLATE_NOOP("ExportStatus", "就绪")},
    {"Export service not available", QT_TRANSLATE_NOOP("ExportStatus", "导出服务不可用")},
    {"No components to export", QT_TRANSLATE_NOOP("ExportStatus", "没有要导出的元器件")},
    {"Preloading component data\\.\\.\\.",
     QT_TRANSLATE_NOOP("ExportStatus", "正在预加载元器件数据...")},
    {"Preloading\\.\\.\\. (\\d+)/(\\d+)", QT_TRANSLATE_NOOP("ExportStatus", "正在预加载... %1/%2")},
    {"Preloading\\.\\.\\. (\\d+)/(\\d+) \\((.*)\\)",
     QT_TRANSLATE_NOOP("ExportStatus", "正在预加载... %1/%2（%3）")},
    {"Preloading components\\.\\.\\.", QT_TRANSLATE_NOOP("ExportStatus", "正在预加载元器件...")},
    {"Starting export\\.\\.\\.", QT_TRANSLATE_NOOP("ExportStatus", "正在开始导出...")},
    {"Preload completed with (\\d+) errors?",
     QT_TRANSLATE_NOOP("ExportStatus", "预加载完成，%1 个错误")},
    {"Exporting components\\.\\.\\.", QT_TRANSLATE_NOOP("ExportStatus", "正在导出元器件...")},
    {"Export completed", QT_TRANSLATE_NOOP("ExportStatus", "导出完成")},
    {"Export completed successfully", QT_TRANSLATE_NOOP("ExportStatus", "导出成功完成")},
    {"Completed with (\\d+) errors?", QT_TRANSLATE_NOOP("ExportStatus", "导出完成，%1 个错误")},
    {"Export failed", QT_TRANSLATE_NOOP("ExportStatus", "导出失败")},
    {"no 3D model was written \\((\\d+) missing\\)",
     QT_TRANSLATE_NOOP("ExportStatus", "未写入任何 3D 模型（缺少 %1 个）")},
    {"(\\d+) of (\\d+) 3D models were not written",
     QT_TRANSLATE_NOOP("ExportStatus", "%2 个 3D 模型中有 %1 个未写入")},
    {"Replaced the existing library (.*) \\(this format cannot be merged\\); the previous one "
     "is kept for three days in (.*) \\(or until three newer backups of it are made\\)",
     QT_TRANSLATE_NOOP("ExportStatus", "已替换现有的库 %1（此格式无法合并）；原来的库在 %2 "
                                       "中保留三天（或直到它有三个更新的备份）")},
};

const char kFailedWithReasonSource[] = QT_TRANSLATE_NOOP("ExportStatus", "导出失败：%1");
// The errors of a run that all share one system reason: their number, the cause, the system's
// reason and the output folder.
const char kErrorsWithCauseSource[] =
    QT_TRANSLATE_NOOP("ExportStatus", "导出完成，%1 个错误：%2（%3），位于 %4");
const char kPartSeparatorSource[] = QT_TRANSLATE_NOOP("ExportStatus", "；");

// One piece of a status (a line, or a part of the first line) in the current language; nothing
// for a text the run does not write.
std::optional<QString> knownStatusText(const QString &piece)
{
    static const QString failedPrefix = QStringLiteral("Export failed: ");
    if (piece.startsWith(failedPrefix))
        return QCoreApplication::translate(kStatusContext, kFailedWithReasonSource)
            .arg(exportMessageText(piece.mid(failedPrefix.size())));
    if (piece == QLatin1String("Export cancelled"))
        return exportMessageText(piece);
    static const QRegularExpression withCause(
        QStringLiteral("^Completed with (\\d+) errors?: (.*) \\(([^()]+)\\) in (.*)$"));
    const QRegularExpressionMatch caused = withCause.match(piece);
    if (caused.hasMatch()) {
        for (const SystemCause &cause : kSystemCauses) {
            if (caused.captured(2) == QLatin1String(cause.statusWords) &&
                caused.captured(3) == QLatin1String(cause.reason))
                return QCoreApplication::translate(kStatusContext, kErrorsWithCauseSource)
                    .arg(caused.captured(1),
                         QCoreApplication::translate(kStatusContext, cause.statusSource),
                         translated(cause.reasonSource), caused.captured(4));
        }
    }
    for (const KnownStatus &known : kKnownStatuses) {
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QString::fromLatin1(known.pattern)));
        const QRegularExpressionMatch match = pattern.match(piece);
        if (!match.hasMatch())
            continue;
        QString text = QCoreApplication::translate(kStatusContext, known.source);
        const QStringList captured = match.capturedTexts().mid(1);
        if (captured.size() == 1)
            text = text.arg(captured.at(0));
        else if (captured.size() == 2)
            text = text.arg(captured.at(0), captured.at(1));
        else if (captured.size() == 3)
            text = text.arg(captured.at(0), captured.at(1), captured.at(2));
        return text;
    }
    return std::nullopt;
}

QString statusLineText(const QString &line)
{
    // A known status with the 3D model note after the last "; " (a folder the status names
    // may hold one too).
    const qsizetype note = line.lastIndexOf(QLatin1String("; "));
    if (note > 0) {
        const std::optional<QString> status = knownStatusText(line.left(note));
        const std::optional<QString> rest = knownStatusText(line.mid(note + 2));
        if (status && rest)
            return *status + QCoreApplication::translate(kStatusContext, kPartSeparatorSource) +
                   *rest;
    }
    if (const std::optional<QString> whole = knownStatusText(line))
        return *whole;
    return line;
}

} // namespace

QString exportStatusText(const QString &status)
{
    QStringList lines = status.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = statusLineText(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace Corvane
