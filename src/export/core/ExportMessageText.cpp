#include "export/core/ExportMessageText.h"

#include "core/i18n/RetranslatableText.h"
#include "core/i18n/WriterMessages.h"
#include "core/network/NetworkMessages.h"
#include "utils/UnshownText.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <system_error>

#ifdef Q_OS_LINUX
#include <clocale>
#include <cstring>
#endif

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
    {"the library table is now a link", QT_TRANSLATE_NOOP("ExportMessages", "库表现在是一个链接")},
    {"the library table is not one balanced list",
     QT_TRANSLATE_NOOP("ExportMessages", "库表不是一个完整的列表")},
    {"another conversion is adding to it",
     QT_TRANSLATE_NOOP("ExportMessages", "另一个转换正在向其中添加")},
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
const char kNotFoundSource[] = QT_TRANSLATE_NOOP("ComponentListViewModel", "元器件不存在（404）");
const char kNetworkErrorSource[] =
    QT_TRANSLATE_NOOP("ComponentListViewModel", "网络错误，无法连接到服务，请检查网络后重试：%1");
// The network's own texts that are read as such a failure: its time-out, and a server's answer
// whose status is 404 (the status is the message's first argument). The sources of the messages
// the network makes (NetworkMessages, in AsyncNetworkRequest), compared here, not made.
const char kNetworkTimeoutSource[] = CORVANE_FOR_DATA("超时");
const char kNetworkStatusSource[] = CORVANE_FOR_DATA("服务器回答 HTTP %1：%2");

// A part whose cached answer belongs to another part fails with the component service's text,
// made in the run's language around the fetch's own words: those are said here as they would be
// alone (a network failure as the component list says it), the rest as it was made.
const char kServiceContext[] = "ComponentService";
const char kOtherPartRefetchSource[] = QT_TRANSLATE_NOOP(
    "ComponentService", "缓存中 %1 的 CAD 数据属于另一个元器件 %2，未使用；重新获取失败: %3");

// Whether the whole text is the service's answer for a part it does not know: its own words
// ("No result"), or the fetch's text for it in either language of the catalogue.
bool isNotFoundAnswer(const QString &message)
{
    return message.compare(QLatin1String("No result"), Qt::CaseInsensitive) == 0 ||
           message == QString::fromUtf8(kNotFoundSource) ||
           message == QCoreApplication::translate(kFetchContext, kNotFoundSource) ||
           message == CORVANE_FOR_DATA(QLatin1String("Component not found (404)"));
}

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
    // A file where the path needs a folder (the output folder chosen is a file, or a file of
    // that name stands on the way to it).
    {"Not a directory", QT_TRANSLATE_NOOP("ExportMessages", "不是目录"),
     QT_TRANSLATE_NOOP("ExportMessages", "路径上有文件挡住了文件夹"),
     "a file stands where a folder is needed",
     QT_TRANSLATE_NOOP("ExportStatus", "路径上有文件挡住了文件夹")},
};

// The system's other words for a failed file operation (the C library's and Qt's, which are
// English), with the catalogue's: said in the window's language, though no cause leads with them.
const KnownText kSystemReasons[] = {
    {"No such file or directory", QT_TRANSLATE_NOOP("ExportMessages", "没有那个文件或目录")},
    {"File exists", QT_TRANSLATE_NOOP("ExportMessages", "文件已存在")},
    {"Is a directory", QT_TRANSLATE_NOOP("ExportMessages", "是一个目录")},
    {"File name too long", QT_TRANSLATE_NOOP("ExportMessages", "文件名过长")},
    {"Too many levels of symbolic links",
     QT_TRANSLATE_NOOP("ExportMessages", "符号连接的层数过多")},
    {"Input/output error", QT_TRANSLATE_NOOP("ExportMessages", "输入/输出错误")},
    {"Invalid argument", QT_TRANSLATE_NOOP("ExportMessages", "无效的参数")},
    {"Device or resource busy", QT_TRANSLATE_NOOP("ExportMessages", "设备或资源忙")},
    {"Directory not empty", QT_TRANSLATE_NOOP("ExportMessages", "目录非空")},
    {"Text file busy", QT_TRANSLATE_NOOP("ExportMessages", "文本文件忙")},
    {"Too many open files", QT_TRANSLATE_NOOP("ExportMessages", "打开的文件过多")},
    {"Too many open files in system", QT_TRANSLATE_NOOP("ExportMessages", "系统中打开的文件过多")},
    {"Invalid cross-device link", QT_TRANSLATE_NOOP("ExportMessages", "无效的跨设备链接")},
    {"Broken pipe", QT_TRANSLATE_NOOP("ExportMessages", "断开的管道")},
    {"Stale file handle", QT_TRANSLATE_NOOP("ExportMessages", "过旧的文件控柄")},
    {"Structure needs cleaning", QT_TRANSLATE_NOOP("ExportMessages", "结构需要清理")},
    {"Bad file descriptor", QT_TRANSLATE_NOOP("ExportMessages", "错误的文件描述符")},
    {"Operation not permitted", QT_TRANSLATE_NOOP("ExportMessages", "不允许的操作")},
    {"Cannot allocate memory", QT_TRANSLATE_NOOP("ExportMessages", "无法分配内存")},
    {"File too large", QT_TRANSLATE_NOOP("ExportMessages", "文件过大")},
    {"No such device or address", QT_TRANSLATE_NOOP("ExportMessages", "没有那个设备或地址")},
    {"No such device", QT_TRANSLATE_NOOP("ExportMessages", "没有那个设备")},
    {"Connection timed out", QT_TRANSLATE_NOOP("ExportMessages", "连接超时")},
    {"Resource temporarily unavailable", QT_TRANSLATE_NOOP("ExportMessages", "资源暂时不可用")},
    {"Interrupted system call", QT_TRANSLATE_NOOP("ExportMessages", "被中断的系统调用")},
    {"Transport endpoint is not connected",
     QT_TRANSLATE_NOOP("ExportMessages", "传输端点尚未连接")},
    {"Value too large for defined data type",
     QT_TRANSLATE_NOOP("ExportMessages", "对已定义的数据类型来说值过大")},
    {"Too many links", QT_TRANSLATE_NOOP("ExportMessages", "过多的链接")},
    {"Operation not supported", QT_TRANSLATE_NOOP("ExportMessages", "不支持的操作")},
    {"Operation canceled", QT_TRANSLATE_NOOP("ExportMessages", "操作已取消")},
    // Qt's own words for a folder opened as a file.
    {"file to open is a directory", QT_TRANSLATE_NOOP("ExportMessages", "要打开的文件是一个目录")},
    {"unknown error", QT_TRANSLATE_NOOP("ExportMessages", "未知错误")},
    {"Unknown error", QT_TRANSLATE_NOOP("ExportMessages", "未知错误")},
};

// A part's text that leads with its cause: cause, system reason, the rest of the text.
const char kLeadSource[] = QT_TRANSLATE_NOOP("ExportMessages", "%1（%2）：%3");

// Whether the text holds the system's words `reason` as a reason, not as a name within a path
// ("/data/No space left on device/Lib.kicad_sym" is a folder, and no full disk).
bool holdsReason(const QString &message, QLatin1String reason)
{
    const auto inPath = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    for (qsizetype at = message.indexOf(reason); at >= 0; at = message.indexOf(reason, at + 1)) {
        const qsizetype end = at + reason.size();
        if ((at == 0 || !inPath(message.at(at - 1))) &&
            (end == message.size() || !inPath(message.at(end))))
            return true;
    }
    return false;
}

const SystemCause *systemCauseIn(const QString &message)
{
    for (const SystemCause &cause : kSystemCauses) {
        if (holdsReason(message, QLatin1String(cause.reason)))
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
    {"Cannot create the folder (.*): (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法创建文件夹 %1：%2")},
    {"Failed to commit symbol library files: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "符号库文件提交失败：%1")},
    {"Failed to commit 3D model files: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "3D 模型文件提交失败：%1")},
    {"Failed to commit preview images: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "预览图提交失败：%1")},
    {"Failed to commit datasheet: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "数据手册提交失败：%1")},
    // The stages' own texts: the staging and merging of a library, the refusals of a library
    // that cannot be extended, the commit's refusals, the 3D model manifest and the preview
    // images. A system's reason comes after such a text in parentheses.
    {"Failed to open existing symbol library for reading: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法打开现有的符号库以读取：%1")},
    {"Failed to remove stale temp symbol library: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法删除残留的临时符号库：%1")},
    {"Failed to open existing symbol library for copy: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法打开现有的符号库以复制：%1")},
    {"Failed to create temp symbol library for copy: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法创建用于复制的临时符号库：%1")},
    {"Failed to read existing symbol library: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法读取现有的符号库：%1")},
    // The KiCad writers' own refusals, and the reasons its reader gives for an existing
    // symbol library it cannot read.
    {"Invalid symbol name: \"(.*)\"", QT_TRANSLATE_NOOP("ExportMessages", "符号名称无效：“%1”")},
    {"Failed to open existing library for reading: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法打开现有的库来读取：%1")},
    {"Existing symbol library cannot be read: (.*) \\((.*)\\)",
     QT_TRANSLATE_NOOP("ExportMessages", "现有的符号库 %1 无法读取：%2")},
    {"Failed to read existing library: (.*) \\((.*)\\)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法读取现有的库 %1：%2")},
    {"Failed to sync footprint library: (.*) \\((.*)\\)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法将封装库 %1 可靠地写入磁盘：%2")},
    {"Failed to create footprint library directory: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法创建封装库文件夹：%1")},
    {"text after the end of the library at line (\\d+)",
     QT_TRANSLATE_NOOP("ExportMessages", "第 %1 行：库结束之后还有文本")},
    {"unexpected '\\)' at line (\\d+)", QT_TRANSLATE_NOOP("ExportMessages", "第 %1 行：多余的“)”")},
    {"text outside the library at line (\\d+)",
     QT_TRANSLATE_NOOP("ExportMessages", "第 %1 行：库之外的文本")},
    {"unterminated string at line (\\d+)",
     QT_TRANSLATE_NOOP("ExportMessages", "第 %1 行：字符串没有结束")},
    {"'\\(' at line (\\d+) is never closed",
     QT_TRANSLATE_NOOP("ExportMessages", "第 %1 行的“(”没有闭合")},
    {"the library cannot be read: (.*)", QT_TRANSLATE_NOOP("ExportMessages", "无法读取库：%1")},
    {"Failed to write temp symbol library copy: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法写入临时的符号库副本：%1")},
    {"目录型符号库不支持伴随文件: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "目录型符号库不支持伴随文件: %1")},
    {"Invalid symbol companion file name: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "符号伴随文件的名称无效：%1")},
    {"Symbol companion file already exists and overwrite is disabled: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "符号伴随文件已存在，且未允许覆盖：%1")},
    {"Failed to write symbol companion file: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法写入符号伴随文件：%1")},
    {"Xpedition 符号 ZIP 已存在且当前禁止覆盖: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Xpedition 符号 ZIP 已存在且当前禁止覆盖: %1")},
    {"Xpedition 封装 ZIP 已存在且当前禁止覆盖: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Xpedition 封装 ZIP 已存在且当前禁止覆盖: %1")},
    {"Allegro Import Package 已存在且当前禁止覆盖: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Allegro Import Package 已存在且当前禁止覆盖: %1")},
    {"PADS ASCII 封装库已存在且当前禁止覆盖: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "PADS ASCII 封装库已存在且当前禁止覆盖: %1")},
    {"Eagle XML 封装库已存在且当前禁止覆盖: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Eagle XML 封装库已存在且当前禁止覆盖: %1")},
    {"P-CAD ASCII 封装库已存在且当前禁止覆盖: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "P-CAD ASCII 封装库已存在且当前禁止覆盖: %1")},
    {"CADSTAR ASCII 库已存在且当前禁止覆盖: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "CADSTAR ASCII 库已存在且当前禁止覆盖: %1")},
    {"LibrePCB 原生库已存在且当前禁止覆盖: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "LibrePCB 原生库已存在且当前禁止覆盖: %1")},
    {"LibrePCB 工作区库已存在且当前禁止覆盖: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "LibrePCB 工作区库已存在且当前禁止覆盖: %1")},
    {"Horizon Pool 现有内容无法安全复制到临时目录，已保留原库: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "Horizon Pool 现有内容无法安全复制到临时目录，已保留原库: %1")},
    {"Existing footprint library cannot be copied safely to the temp dir, the library is kept: "
     "(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "现有的封装库无法安全复制到临时文件夹，已保留原库：%1")},
    {"Horizon Pool 官方更新失败，原有库未修改：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Horizon Pool 官方更新失败，原有库未修改：%1")},
    {"Failed to sync temp path: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "无法将暂存的文件可靠地写入磁盘：%1")},
    {"Horizon Pool 已生成，但官方注册失败：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "Horizon Pool 已生成，但官方注册失败：%1")},
    {"LibrePCB 工作区库准备失败，未修改项目或工作区库: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "LibrePCB 工作区库准备失败，未修改项目或工作区库: %1")},
    {"LibrePCB 项目库合并失败，已保留原项目库: (.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "LibrePCB 项目库合并失败，已保留原项目库: %1")},
    {"3D 关联清单已存在且禁止覆盖：(.*)",
     QT_TRANSLATE_NOOP("ExportMessages", "3D 关联清单已存在且禁止覆盖：%1")},
    {"无法写入 3D 关联清单：(.*)", QT_TRANSLATE_NOOP("ExportMessages", "无法写入 3D 关联清单：%1")},
};

// Whole texts of the commit and of the writers that carry no detail.
const KnownText kFixedFailures[] = {
    {"Failed to commit 3D model files", QT_TRANSLATE_NOOP("ExportMessages", "3D 模型文件提交失败")},
    {"Failed to commit preview images", QT_TRANSLATE_NOOP("ExportMessages", "预览图提交失败")},
    {"Failed to commit datasheet", QT_TRANSLATE_NOOP("ExportMessages", "数据手册提交失败")},
    {"Failed to commit the libraries", QT_TRANSLATE_NOOP("ExportMessages", "库提交失败")},
    {"Failed to create 3D model temporary path",
     QT_TRANSLATE_NOOP("ExportMessages", "无法创建 3D 模型的临时文件")},
    {"Left out: its footprint was not written",
     QT_TRANSLATE_NOOP("ExportMessages", "未写入：它的封装未能写入")},
    {"Left out: its symbol was not written",
     QT_TRANSLATE_NOOP("ExportMessages", "未写入：它的符号未能写入")},
    {"Not written: no library of this run holds the part",
     QT_TRANSLATE_NOOP("ExportMessages", "未写入：本次转换没有库包含此元器件")},
    // The stages' refusals and failures that carry no detail.
    {"Failed to create symbol exporter for target format",
     QT_TRANSLATE_NOOP("ExportMessages", "无法为目标格式创建符号写入器")},
    {"Failed to create footprint exporter for target format",
     QT_TRANSLATE_NOOP("ExportMessages", "无法为目标格式创建封装写入器")},
    {"Xpedition 符号 ZIP 暂不支持更新或重试模式，请选择覆盖导出",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "Xpedition 符号 ZIP 暂不支持更新或重试模式，请选择覆盖导出")},
    {"Xpedition 封装 ZIP 暂不支持更新或重试模式，请选择覆盖导出",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "Xpedition 封装 ZIP 暂不支持更新或重试模式，请选择覆盖导出")},
    {"Allegro Import Package 不支持更新或重试模式，请选择完整覆盖导出",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "Allegro Import Package 不支持更新或重试模式，请选择完整覆盖导出")},
    {"PADS ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "PADS ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出")},
    {"Eagle XML 封装库不支持更新或重试模式，请选择完整覆盖导出",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "Eagle XML 封装库不支持更新或重试模式，请选择完整覆盖导出")},
    {"P-CAD ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "P-CAD ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出")},
    {"CADSTAR ASCII 库不支持更新或重试模式，请选择完整覆盖导出",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "CADSTAR ASCII 库不支持更新或重试模式，请选择完整覆盖导出")},
    {"LibrePCB 原生库暂不支持更新或重试模式，请选择完整覆盖导出",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "LibrePCB 原生库暂不支持更新或重试模式，请选择完整覆盖导出")},
    {"No component data", QT_TRANSLATE_NOOP("ExportMessages", "没有元器件数据")},
    {"No symbol data", QT_TRANSLATE_NOOP("ExportMessages", "没有符号数据")},
    {"No footprint data", QT_TRANSLATE_NOOP("ExportMessages", "没有封装数据")},
    {"No 3D model", QT_TRANSLATE_NOOP("ExportMessages", "没有 3D 模型")},
    {"No data available", QT_TRANSLATE_NOOP("ExportMessages", "没有可用的数据")},
    {"Failed to create temp path", QT_TRANSLATE_NOOP("ExportMessages", "无法创建临时路径")},
    {"no reason given", QT_TRANSLATE_NOOP("ExportMessages", "未给出原因")},
    // Why the Altium writers' compound file could not be saved, where the system gave no reason.
    {"Not initialized", QT_TRANSLATE_NOOP("ExportMessages", "文件结构尚未建立")},
    {"Missing data", QT_TRANSLATE_NOOP("ExportMessages", "要写入的数据缺失")},
    {"Horizon: 未找到 Horizon Pool 工具（Horizon 导出组件不可用）",
     QT_TRANSLATE_NOOP("ExportMessages",
                       "Horizon: 未找到 Horizon Pool 工具（Horizon 导出组件不可用）")},
    {"目标格式未提供组合库符号导出器",
     QT_TRANSLATE_NOOP("ExportMessages", "目标格式未提供组合库符号导出器")},
    {"Failed to create export worker", QT_TRANSLATE_NOOP("ExportMessages", "无法创建导出任务")},
    {"Internal error: unusable export worker",
     QT_TRANSLATE_NOOP("ExportMessages", "内部错误：导出任务不可用")},
    {"The writer refused the part", QT_TRANSLATE_NOOP("ExportMessages", "写入器拒绝了此元器件")},
    {"Preload has not completed", QT_TRANSLATE_NOOP("ExportMessages", "预加载尚未完成")},
    {"No components to export", QT_TRANSLATE_NOOP("ExportMessages", "没有要导出的元器件")},
    {"No exportable components after preload",
     QT_TRANSLATE_NOOP("ExportMessages", "预加载后没有可导出的元器件")},
    {"Invalid part number", QT_TRANSLATE_NOOP("ExportMessages", "元器件编号无效")},
    {"No valid data found", QT_TRANSLATE_NOOP("ExportMessages", "未找到有效数据")},
    {"Incomplete component data", QT_TRANSLATE_NOOP("ExportMessages", "元器件数据不完整")},
    {"Failed to download STEP data", QT_TRANSLATE_NOOP("ExportMessages", "无法下载 STEP 数据")},
    {"Downloaded STEP data has invalid structure",
     QT_TRANSLATE_NOOP("ExportMessages", "下载的 STEP 数据结构无效")},
    {"3D model file already exists", QT_TRANSLATE_NOOP("ExportMessages", "3D 模型文件已存在")},
    {"3D model output partially exists and overwrite is disabled",
     QT_TRANSLATE_NOOP("ExportMessages", "3D 模型文件已部分存在，且未允许覆盖")},
    {"No 3D model or format selected", QT_TRANSLATE_NOOP("ExportMessages", "未选择 3D 模型或格式")},
    {"Preview images not available", QT_TRANSLATE_NOOP("ExportMessages", "没有可用的预览图")},
    {"Preview image download failed", QT_TRANSLATE_NOOP("ExportMessages", "预览图下载失败")},
    {"Failed to export any preview images",
     QT_TRANSLATE_NOOP("ExportMessages", "未能导出任何预览图")},
    {"Datasheet not available", QT_TRANSLATE_NOOP("ExportMessages", "没有可用的数据手册")},
    {"Failed to download datasheet from cached URL",
     QT_TRANSLATE_NOOP("ExportMessages", "无法从缓存的地址下载数据手册")},
    {"it holds a symbolic link", QT_TRANSLATE_NOOP("ExportMessages", "其中有符号链接")},
    {"not a KiCad symbol library", QT_TRANSLATE_NOOP("ExportMessages", "不是 KiCad 符号库")},
};

// A writer's text with the system's reason after it in parentheses, and the catalogue text
// that puts them together.
const char kWithReasonSource[] = QT_TRANSLATE_NOOP("ExportMessages", "%1（%2）");

// The start of a pattern up to its first capture or escape: the text a message must start with
// to match it, compared before the pattern is tried (most messages match none).
QString literalStart(const QString &pattern)
{
    static const QString special = QStringLiteral("\\()[]{}.*+?^$|");
    qsizetype end = 0;
    while (end < pattern.size() && !special.contains(pattern.at(end)))
        ++end;
    return pattern.left(end);
}

// A whole-text pattern of the catalogue, compiled, with its literal start and its catalogue text.
struct CompiledPattern
{
    QString start;
    QRegularExpression expression;
    const char *source;
};

CompiledPattern compiledPattern(const QString &pattern, const char *source)
{
    // A capture takes line breaks too: a tool's reason (a Python traceback) or a path may hold
    // them.
    CompiledPattern made{literalStart(pattern),
                         QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                            QRegularExpression::DotMatchesEverythingOption),
                         source};
    // Compiled here, once: afterwards the pattern is only read, from any thread.
    made.expression.optimize();
    return made;
}

struct CompiledPrefix
{
    QString prefix;
    const char *source;
    // The detail is a text of the export of its own, shown as it would be alone.
    bool detailIsText;
};

// The words of the C library for its failures in the language of the process's messages, each
// with the English words, where the two differ: a system set to Chinese says "设备上没有空间",
// which is read as "No space left on device" and said in the window's language.
QList<QPair<QString, QString>> systemWordsInLocalLanguage()
{
    QList<QPair<QString, QString>> words;
#ifdef Q_OS_LINUX
    const locale_t plain = newlocale(LC_MESSAGES_MASK, "C", locale_t(nullptr));
    if (plain == locale_t(nullptr))
        return words;
    constexpr int kLastCode = 140;
    for (int code = 1; code <= kLastCode; ++code) {
        const QString english = QString::fromLocal8Bit(strerror_l(code, plain));
        const QString local = QString::fromLocal8Bit(std::generic_category().message(code).c_str());
        if (local != english && !english.startsWith(QLatin1String("Unknown error")))
            words.append({local, english});
    }
    freelocale(plain);
    // The longer words first: one may hold another ("系统中打开的文件过多", "打开的文件过多").
    std::sort(words.begin(), words.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
#endif
    return words;
}

// The catalogue's texts and patterns, made at the first use (on whichever thread; a static is
// made once) and only read afterwards: a message costs some lookups, never the compilation of
// a pattern.
struct MessageCatalogue
{
    QHash<QString, const char *> wholeTexts;
    QList<CompiledPrefix> prefixes;
    QList<CompiledPattern> writeFailures;
    QRegularExpression locked;
    QRegularExpression withReason;
    QList<QPair<QString, QString>> localSystemWords;

    MessageCatalogue()
        : locked(CORVANE_FOR_DATA(QStringLiteral(
                     "^Library \"(.*)\" in (.*) is being written by another conversion"
                     "(?: \\(process (\\d+)\\))?; nothing was changed\\. "
                     "Run again when it has finished\\.$")),
                 QRegularExpression::DotMatchesEverythingOption)
        , withReason(QStringLiteral("^(.*) \\(([^()]+)\\)$"),
                     QRegularExpression::DotMatchesEverythingOption)
        , localSystemWords(systemWordsInLocalLanguage())
    {
        locked.optimize();
        withReason.optimize();
        for (const KnownText &known : kKnownTexts)
            wholeTexts.insert(QString::fromUtf8(known.text), known.source);
        for (const KnownText &known : kFixedFailures)
            wholeTexts.insert(QString::fromUtf8(known.text), known.source);
        for (const SystemCause &cause : kSystemCauses)
            wholeTexts.insert(QString::fromLatin1(cause.reason), cause.reasonSource);
        for (const KnownText &known : kSystemReasons)
            wholeTexts.insert(QString::fromLatin1(known.text), known.source);
        for (const KnownPrefix &known : kKnownPrefixes)
            prefixes.append({QString::fromUtf8(known.prefix), known.source, false});
        prefixes.append(
            {QString::fromLatin1(kSymbolLibraryFailedPrefix), kSymbolLibraryFailedSource, true});
        prefixes.append({QString::fromLatin1(kFootprintLibraryFailedPrefix),
                         kFootprintLibraryFailedSource, true});
        for (const KnownWriteFailure &known : kWriteFailures)
            writeFailures.append(compiledPattern(QString::fromUtf8(known.pattern), known.source));
    }
};

const MessageCatalogue &messageCatalogue()
{
    static const MessageCatalogue catalogue;
    return catalogue;
}

// The message with the system's words of another language replaced by the English ones.
QString withPlainSystemWords(const QString &message)
{
    const QList<QPair<QString, QString>> &words = messageCatalogue().localSystemWords;
    if (words.isEmpty())
        return message;
    QString plain = message;
    for (const auto &[local, english] : words) {
        if (plain.contains(local))
            plain.replace(local, english);
    }
    return plain;
}

std::optional<QString> knownMessageText(const QString &message);

// A text of the export in the current language; any other text as it came.
QString messageBodyText(const QString &message)
{
    // The notes of a step joined ("a; b"): each said as it would be alone, when all are known
    // (the last note of a step is no path or name of the one before it).
    static const QString separator = QStringLiteral("; ");
    if (message.contains(separator)) {
        QStringList pieces = message.split(separator);
        bool known = true;
        for (QString &piece : pieces) {
            std::optional<QString> text = knownMessageText(piece);
            if (!text) {
                known = false;
                break;
            }
            piece = *text;
        }
        if (known)
            return pieces.join(separator);
    }
    return knownMessageText(message).value_or(message);
}

// The catalogue text with the captures of a match: the last one is a reason or a text of its
// own, shown as it would be alone; the others (paths, names) as they are.
QString withCaptures(const QString &text, const QRegularExpressionMatch &match)
{
    const int count = match.lastCapturedIndex();
    if (count < 1)
        return text;
    const QString last = messageBodyText(match.captured(count));
    switch (count) {
    case 1:
        return text.arg(last);
    case 2:
        return text.arg(match.captured(1), last);
    default:
        return text.arg(match.captured(1), match.captured(2), last);
    }
}

// A message of the catalogue (a writer's note or refusal, a failure of a stage, the commit, the
// staging or the cache) in the current language, with the texts among its arguments (a label,
// a reason, the system's words) said so too and its names and paths as they are.
std::optional<QString> writerMessageText(const QString &message)
{
    const std::optional<WriterMessages::Match> made = WriterMessages::match(message);
    if (!made)
        return std::nullopt;
    QStringList arguments;
    arguments.reserve(made->arguments.size());
    for (const QString &argument : made->arguments) {
        // An argument is shorter than the text it stands in: the fixed text is not empty.
        arguments.append(argument.size() < message.size() ? messageBodyText(argument) : argument);
    }
    const QString text =
        WriterMessages::filled(QCoreApplication::translate(made->context, made->source), arguments);
    // The network's own text of a fetch is said as the component list says every fetch's
    // failure: a part the service does not have as such, the network's time-out after the text
    // every failure to reach the service has (the network makes its other such failures with
    // that text itself); the network's text itself, Qt's words in it kept. Which one it is comes
    // from the message, never from its arguments: an address or a path may hold any word.
    if (std::strcmp(made->context, kNetworkMessagesContext) == 0) {
        if (std::strcmp(made->source, kNetworkStatusSource) == 0 && !made->arguments.isEmpty() &&
            made->arguments.constFirst() == QLatin1String("404"))
            return QCoreApplication::translate(kFetchContext, kNotFoundSource);
        if (std::strcmp(made->source, kNetworkTimeoutSource) == 0)
            return QCoreApplication::translate(kFetchContext, kNetworkErrorSource).arg(text);
    }
    return text;
}

// Whether a text of the catalogue is the network's own text or ends in one, as a failed
// download's text that gives the network's reason last: Qt's words in parentheses at its end are
// then part of that reason, not a reason of the whole text. Texts within texts are read `depth`
// levels deep.
bool endsInNetworkText(const QString &message, int depth)
{
    const std::optional<WriterMessages::Match> made = WriterMessages::match(message);
    if (!made)
        return false;
    if (std::strcmp(made->context, kNetworkMessagesContext) == 0)
        return true;
    if (depth == 0)
        return false;
    for (const QString &argument : made->arguments) {
        if (!argument.isEmpty() && argument.size() < message.size() && message.endsWith(argument) &&
            endsInNetworkText(argument, depth - 1))
            return true;
    }
    return false;
}

// A text the network made from the catalogue, or one that ends in such a text, said as
// writerMessageText says it; nothing for any other text.
std::optional<QString> networkMessageText(const QString &message)
{
    constexpr int kDeepestNetworkText = 3;
    if (!endsInNetworkText(message, kDeepestNetworkText))
        return std::nullopt;
    return writerMessageText(message);
}

std::optional<QString> writeFailureText(const QString &message)
{
    for (const CompiledPattern &known : messageCatalogue().writeFailures) {
        if (!message.startsWith(known.start))
            continue;
        const QRegularExpressionMatch match = known.expression.match(message);
        if (match.hasMatch())
            return withCaptures(translated(known.source), match);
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

// The component service's text of a part whose cached answer belongs to another, in the
// current language, with the fetch's words at its end said as they would be alone; nothing for
// any other text.
std::optional<QString> refetchFailureText(const QString &message)
{
    const QString format = QCoreApplication::translate(kServiceContext, kOtherPartRefetchSource);
    const qsizetype first = format.indexOf(QLatin1String("%1"));
    const qsizetype second = format.indexOf(QLatin1String("%2"));
    const qsizetype third = format.indexOf(QLatin1String("%3"));
    if (first < 0 || second < first || third < second || third + 2 != format.size())
        return std::nullopt;
    const QString head = format.left(first);
    const QString middle = format.mid(first + 2, second - first - 2);
    const QString tail = format.mid(second + 2, third - second - 2);
    if (!message.startsWith(head) || !message.contains(tail))
        return std::nullopt;
    const QRegularExpression made(QStringLiteral("^%1(.*)%2(.*?)%3(.*)$")
                                      .arg(QRegularExpression::escape(head),
                                           QRegularExpression::escape(middle),
                                           QRegularExpression::escape(tail)),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = made.match(message);
    if (!match.hasMatch())
        return std::nullopt;
    return WriterMessages::filled(
        format, {match.captured(1), match.captured(2), messageBodyText(match.captured(3))});
}

} // namespace

namespace {

std::optional<QString> knownMessageText(const QString &message)
{
    // A text made in the language of its moment, said again in the current one.
    if (std::optional<QString> again = RetranslatableText::retranslated(message))
        return again;
    const MessageCatalogue &catalogue = messageCatalogue();
    if (const auto whole = catalogue.wholeTexts.constFind(message);
        whole != catalogue.wholeTexts.cend())
        return translated(whole.value());
    for (const CompiledPrefix &known : catalogue.prefixes) {
        if (!message.startsWith(known.prefix))
            continue;
        const QString detail = message.mid(known.prefix.size());
        return translated(known.source).arg(known.detailIsText ? messageBodyText(detail) : detail);
    }
    if (message.startsWith(QLatin1String("Library \""))) {
        const QRegularExpressionMatch match = catalogue.locked.match(message);
        if (match.hasMatch()) {
            const QString process = match.captured(3).isEmpty()
                                        ? QString()
                                        : translated(kLockedProcessSource).arg(match.captured(3));
            return translated(kLockedSource).arg(match.captured(1), match.captured(2), process);
        }
    }
    // A writer's text with the system's reason after it: both in the current language. The
    // network's text that ends in Qt's words in parentheses, and a text that ends in such a
    // text, is that text, not one with a reason.
    if (message.endsWith(QLatin1Char(')'))) {
        if (const std::optional<QString> network = networkMessageText(message))
            return *network;
        const QRegularExpressionMatch reasoned = catalogue.withReason.match(message);
        if (reasoned.hasMatch()) {
            if (const std::optional<QString> text = knownMessageText(reasoned.captured(1)))
                return translated(kWithReasonSource)
                    .arg(*text, messageBodyText(reasoned.captured(2)));
        }
    }
    if (const std::optional<QString> writeFailure = writeFailureText(message))
        return *writeFailure;
    if (const std::optional<QString> writer = writerMessageText(message))
        return *writer;
    if (const std::optional<QString> refetch = refetchFailureText(message))
        return *refetch;
    // The service's own answer for a part it does not know, as a whole text: a text that only
    // holds such words (a path, a name) is no such answer.
    if (isNotFoundAnswer(message))
        return QCoreApplication::translate(kFetchContext, kNotFoundSource);
    return std::nullopt;
}

} // namespace

QString exportMessageText(const QString &given)
{
    // Found again by the text as it was made, before any word of it is read otherwise.
    const QString message =
        withPlainSystemWords(RetranslatableText::retranslated(given).value_or(given));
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
    const SystemCause *cause = systemCauseIn(withPlainSystemWords(message));
    return cause != nullptr ? QString::fromLatin1(cause->reason) : QString();
}

QString textWithSystemReason(const QString &text, const QString &systemReason)
{
    const QHash<QString, const char *> &known = messageCatalogue().wholeTexts;
    const auto reason = known.constFind(withPlainSystemWords(systemReason));
    return translated(kWithReasonSource)
        .arg(text, reason != known.cend() ? translated(reason.value()) : systemReason);
}

QString exportReasonText(const QString &reason)
{
    const QString plain = withPlainSystemWords(reason);
    for (const SystemCause &cause : kSystemCauses) {
        if (plain == QLatin1String(cause.reason))
            return translated(cause.reasonSource);
    }
    const QHash<QString, const char *> &known = messageCatalogue().wholeTexts;
    const auto whole = known.constFind(plain);
    return whole != known.cend() ? translated(whole.value()) : exportMessageText(reason);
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
// A 3D model note and the error all its missing models share.
const char kModelNoteWithErrorSource[] = QT_TRANSLATE_NOOP("ExportStatus", "%1：%2");

// The status patterns, compiled at the first use and only read afterwards.
struct StatusCatalogue
{
    QList<CompiledPattern> statuses;
    QRegularExpression withCause;
    QRegularExpression modelNoteWithError;

    StatusCatalogue()
        : withCause(CORVANE_FOR_DATA(
              QStringLiteral("^Completed with (\\d+) errors?: (.*) \\(([^()]+)\\) in (.*)$")))
        , modelNoteWithError(CORVANE_FOR_DATA(
              QStringLiteral("^(no 3D model was written \\(\\d+ missing\\)|\\d+ of "
                             "\\d+ 3D models were not written): (.*)$")))
    {
        withCause.optimize();
        modelNoteWithError.optimize();
        for (const KnownStatus &known : kKnownStatuses)
            statuses.append(compiledPattern(QString::fromLatin1(known.pattern), known.source));
    }
};

const StatusCatalogue &statusCatalogue()
{
    static const StatusCatalogue catalogue;
    return catalogue;
}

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
    const StatusCatalogue &catalogue = statusCatalogue();
    if (piece.startsWith(CORVANE_FOR_DATA(QLatin1String("Completed with ")))) {
        const QRegularExpressionMatch caused = catalogue.withCause.match(piece);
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
    }
    // The error a model note carries reads as the rows say it.
    if (const QRegularExpressionMatch noted = catalogue.modelNoteWithError.match(piece);
        noted.hasMatch()) {
        if (const std::optional<QString> note = knownStatusText(noted.captured(1)))
            return QCoreApplication::translate(kStatusContext, kModelNoteWithErrorSource)
                .arg(*note, exportMessageText(noted.captured(2)));
    }
    for (const CompiledPattern &known : catalogue.statuses) {
        if (!piece.startsWith(known.start))
            continue;
        const QRegularExpressionMatch match = known.expression.match(piece);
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
    // A notice of the run made in the language of its moment (a killed run's commit finished,
    // a library table left as it was...), said again in the current one.
    if (std::optional<QString> again = RetranslatableText::retranslated(line))
        return *again;
    // A known status with the 3D model note after a "; " (a folder the status names
    // may hold one too, and so may the error the note carries).
    for (qsizetype note = line.lastIndexOf(QLatin1String("; ")); note > 0;
         note = line.lastIndexOf(QLatin1String("; "), note - 1)) {
        const std::optional<QString> status = knownStatusText(line.left(note));
        const std::optional<QString> rest = knownStatusText(line.mid(note + 2));
        if (status && rest)
            return *status + QCoreApplication::translate(kStatusContext, kPartSeparatorSource) +
                   *rest;
    }
    if (const std::optional<QString> whole = knownStatusText(line))
        return *whole;
    // A notice of the run made from the catalogue.
    return writerMessageText(line).value_or(line);
}

} // namespace

QString exportStatusText(const QString &status)
{
    QStringList lines = status.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = statusLineText(line);
    return lines.join(QLatin1Char('\n'));
}

QString exportNoticeText(const QString &notice)
{
    return statusLineText(notice);
}

} // namespace Corvane
