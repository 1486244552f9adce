#pragma once

#include <QString>

namespace Corvane {

// The text the window shows for a part's export error or warning, in the current language
// (translation context "ExportMessages"). The export writes its reasons as plain texts of its
// own, some in English and some in Chinese; the known ones are shown translated, the path or
// number inside them kept as it is. Any other text (a reason from outside, a server's message)
// is shown as it came.
//
// A text that carries a system reason a user can mend (a full disk, a refused permission, a
// read-only disk, a used-up quota) leads with it: "磁盘已满（设备上没有空间）：无法写入文件
// /o/Lib.kicad_sym", so that a long path cut off at the end of a row never hides it.
QString exportMessageText(const QString &message);

// That system reason of an export's text, in the system's words ("No space left on device");
// empty when the text carries none of them.
QString exportSystemReason(const QString &message);

// A failure's text of another catalogue with the system's reason after it, the reason said in
// the current language where the catalogue knows it: "无法创建缓存目录：/c（不是目录）",
// "Unable to create cache directory: /c (Not a directory)". The text is taken as it is given.
QString textWithSystemReason(const QString &text, const QString &systemReason);

// A reason said inside another text, in the current language: the system's own words alone
// ("Read-only file system" as "只读文件系统"), a message of the catalogue as exportMessageText
// says it, any other text as it came.
QString exportReasonText(const QString &reason);

// The plain-English words with which a run's status names a system reason that all its failures
// share ("the disk is full (No space left on device)"); empty for another reason.
QString exportCauseStatusWords(const QString &systemReason);

// The status line of an export run as the window shows it, in the current language (translation
// context "ExportStatus"). The run keeps its status in plain English (ExportProgressViewModel's
// status): its known lines, the 3D model note after "; " and the notices on the lines below, are
// shown translated with their numbers and paths, the notices as exportNoticeText shows them; a
// failure's reason as exportMessageText shows it; any other text as it came.
QString exportStatusText(const QString &status);

// One notice of a run (a line said under its status) as the window shows it, in the current
// language: one made in the language of its moment (RetranslatableText) said again, one made from
// the catalogue found again, any other text as it came. The notice is one line however many line
// breaks its paths hold.
QString exportNoticeText(const QString &notice);

} // namespace Corvane
