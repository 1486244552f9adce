#include "viewmodels/ExportMessageText.h"

#include "viewmodels/FetchErrorClassifiers.h"

#include <QCoreApplication>
#include <QRegularExpression>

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

} // namespace

QString exportMessageText(const QString &message)
{
    for (const KnownText &known : kKnownTexts) {
        if (message == QString::fromUtf8(known.text))
            return translated(known.source);
    }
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
    if (isNotFoundFetchError(message))
        return QCoreApplication::translate(kFetchContext, kNotFoundSource);
    if (isNetworkFetchError(message))
        return QCoreApplication::translate(kFetchContext, kNetworkErrorSource).arg(message);
    return message;
}

} // namespace Corvane
