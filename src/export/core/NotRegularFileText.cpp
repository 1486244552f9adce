/*
 * Builds the interface-language sentence saying that a path holds something other than a regular
 * file: the kind becomes a noun phrase, which is then set into the sentence beside the path.
 */
#include "export/core/NotRegularFileText.h"

#include "core/i18n/WriterMessages.h"

#include <QDir>

namespace Corvane {

QString NotRegularFileText::kindText(RegularFileRead::Kind kind)
{
    switch (kind) {
    case RegularFileRead::Kind::Fifo:
        return ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "一个 FIFO（命名管道）"));
    case RegularFileRead::Kind::Socket:
        return ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "一个套接字"));
    case RegularFileRead::Kind::CharacterDevice:
    case RegularFileRead::Kind::BlockDevice:
        return ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "一个设备文件"));
    case RegularFileRead::Kind::Folder:
        return ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "一个文件夹"));
    case RegularFileRead::Kind::SymbolicLink:
        return ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "一个符号链接"));
    // A kind without a case above still gets a phrase, so the sentence is not left without its
    // noun.
    default:
        return ExportServiceMessages::text(
            QT_TRANSLATE_NOOP("ExportServiceMessages", "一个特殊文件"));
    }
}

QString NotRegularFileText::text(const QString &path, RegularFileRead::Kind kind)
{
    // One arg call fills both places at once; with two chained calls, a path containing "%2" would
    // have the kind put into it.
    return ExportServiceMessages::text(
               QT_TRANSLATE_NOOP("ExportServiceMessages", "%1 是%2，不是普通文件，没有读取它"))
        .arg(QDir::toNativeSeparators(path), kindText(kind));
}

} // namespace Corvane
