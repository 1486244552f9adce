/*
 * Checks the three functions that put the texts of an export into the window's language:
 * exportMessageText for failures and notes, exportReasonText for a bare reason, exportStatusText
 * for the status line. Three tests are tables: a row installs the catalogue of its language, then
 * compares one text in with one text out. The last test runs the writers themselves on saved
 * parts, on changed copies of one, or with a file in the way, gathers what they say and looks for
 * words of the wrong language. The result depends on the catalogue in place at the moment of the
 * call, so it is installed first.
 */
#include "export/core/ExportMessageText.h"

#include "core/i18n/WriterMessages.h"
#include "export/core/ExporterFactory.h"
#include "services/export/ExportPlan.h"
#include "support/FixtureComponents.h"
#include "support/InstalledCatalogue.h"
#include "support/LanguageWords.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/TranslationCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

using namespace Corvane;
using namespace Corvane::Test;

namespace {} // namespace

// The export's own reasons are shown in the interface language, in both catalogues; other texts
// are shown as they came.
class TestExportMessageText : public QObject
{
    Q_OBJECT

private slots:
    void shownInTheLanguage_data();
    void shownInTheLanguage();
    void reasonShownInTheLanguage_data();
    void reasonShownInTheLanguage();
    void statusShownInTheLanguage_data();
    void statusShownInTheLanguage();
    void everyWriterTextInTheLanguage_data();
    void everyWriterTextInTheLanguage();
};

// A row holds the language, the text as the export made it and the text to be shown. Source texts
// are English, Chinese or one inside the other, so neither language can simply pass its texts
// through.
void TestExportMessageText::shownInTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    // One source for three rows. It carries a name in quotes, a folder and a process number, and
    // each must turn up at its own place in the Chinese sentence.
    const QString lock = QStringLiteral("Library \"Lib\" in /data/out is being written by another "
                                        "conversion (process 4711); nothing was changed. Run "
                                        "again when it has finished.");
    // An English source is not shown as it came even in English: the catalogue has a wording of
    // its own for the window.
    QTest::addRow("missing data, English") << "en"
                                           << "Component preload data missing"
                                           << "Component data could not be read";
    QTest::addRow("missing data, Chinese") << "zh_CN"
                                           << "Component preload data missing"
                                           << "未能读取元器件数据";
    // A part's 3D model whose id the answer gave empty or malformed.
    QTest::addRow("model id empty, Chinese") << "zh_CN"
                                             << "UUID is empty"
                                             << "3D 模型的 UUID 为空";
    QTest::addRow("model id malformed, Chinese") << "zh_CN"
                                                 << "UUID is malformed"
                                                 << "3D 模型的 UUID 格式不对";
    // The common start of the next rows. Either "; nothing was changed" follows at once, or a
    // colon and a reason come before it.
    const QString changed = QStringLiteral(
        "Cannot add to /p/sym-lib-table, which another conversion changed while this one ran");
    QTest::addRow("table changed, English")
        << "en" << changed + "; nothing was changed" << changed + "; nothing was changed";
    QTest::addRow("table changed, Chinese")
        << "zh_CN" << changed + "; nothing was changed"
        << "无法添加到 /p/sym-lib-table：另一个转换在本次转换期间更改了它；未做任何更改";
    // The reason changes its place: it follows a colon in the source and stands in full-width
    // parentheses in Chinese. It is also translated itself, so it has to be cut out of the text
    // before the rest is put together.
    QTest::addRow("table changed with a reason, Chinese")
        << "zh_CN" << changed + ": the library table is not one balanced list; nothing was changed"
        << "无法添加到 "
           "/p/sym-lib-table：另一个转换在本次转换期间更改了它（库表不是一个完整的列表）；"
           "未做任何更改";
    // The other direction: a Chinese source that needs a translation in English, and comes out
    // unchanged in the Chinese row below.
    QTest::addRow("LibrePCB model, English") << "en"
                                             << "LibrePCB 库缺少 STEP 3D 模型"
                                             << "The LibrePCB library lacks the STEP 3D model";
    QTest::addRow("LibrePCB model, Chinese") << "zh_CN"
                                             << "LibrePCB 库缺少 STEP 3D 模型"
                                             << "LibrePCB 库缺少 STEP 3D 模型";
    QTest::addRow("PcbLib model, Chinese") << "zh_CN"
                                           << "STEP 3D model was not embedded in PcbLib"
                                           << "STEP 3D 模型未嵌入 PcbLib";
    QTest::addRow("locked library, English")
        << "en" << lock
        << "Library \"Lib\" in /data/out is being written by another conversion (process 4711); "
           "nothing was changed. Run again when it has finished.";
    QTest::addRow("locked library, Chinese") << "zh_CN" << lock
                                             << "库“Lib”（/data/out）正在被另一个转换写入（进程 "
                                                "4711）；未做任何更改。请在它完成后重试。";
    // The process is an optional part of the text: with it taken out, the rest must still be
    // recognised, and no empty parentheses may be left behind.
    QTest::addRow("locked library without process, Chinese")
        << "zh_CN" << QString(lock).remove(" (process 4711)")
        << "库“Lib”（/data/out）正在被另一个转换写入；未做任何更改。请在它完成后重试。";
    // A tool's reason of several lines (Horizon's Python gives a traceback), and a path with a
    // line break in it: the text reads in the language whole, the reason or path as it is.
    const QString traceback = QStringLiteral(
        "Traceback (most recent call last):\n  File \"<string>\", line 10, in <module>\n"
        "RuntimeError: Horizon Pool UUID is already registered at another path: /p/A.pool");
    // Three layers: the pool was made but not registered, the registration failed, and the tool's
    // own output. The first two are translated one inside the other; the last holds colons and
    // line breaks of its own, so neither may be taken as the end of a message.
    const QString registration =
        "Horizon Pool 已生成，但官方注册失败：Horizon: 官方 PoolManager 注册 失败：" + traceback;
    QTest::addRow("registration failed in several lines, English")
        << "en" << registration
        << "The Horizon pool was made, but registering it failed: Horizon: PoolManager "
           "registration of Horizon failed: " +
               traceback;
    // Source and shown text are the same here: the layers are Chinese already, and the traceback
    // is not touched.
    QTest::addRow("registration failed in several lines, Chinese")
        << "zh_CN" << registration << registration;
    QTest::addRow("update failed in several lines, English")
        << "en"
        << "Horizon Pool 官方更新失败，原有库未修改：Horizon: 官方 PoolUpdater 失败：" + traceback
        << "Updating the Horizon pool failed; the existing pool was not changed: Horizon: "
           "PoolUpdater of Horizon failed: " +
               traceback;
    // The path runs on past the line break, up to the parentheses that hold the system's reason.
    // In Chinese that reason leaves the parentheses and follows a colon.
    QTest::addRow("path with a line break, Chinese")
        << "zh_CN"
        << "Failed to write file: /data/out\nnext/Lib.kicad_sym (Is a directory)"
        << "无法写入文件 /data/out\nnext/Lib.kicad_sym：是一个目录";
    // The network's reasons that end in parentheses of their own, last in a download's text.
    const QString model = QStringLiteral("Download failed for e80246a9471445bfb635be848806a22e "
                                         "(STEP): ");
    // The parentheses at the end belong to the message about the size and are not a reason of the
    // system added behind a path. Read as one, the limit would be cut off and the rest would match
    // nothing.
    QTest::addRow("model answer too large, Chinese")
        << "zh_CN" << model + "Response too large: 5000 bytes (limit 4096)"
        << "无法下载 3D 模型 e80246a9471445bfb635be848806a22e（STEP）：回答过大：5000 字节（上限 "
           "4096）";
    QTest::addRow("model answer too large once inflated, Chinese")
        << "zh_CN" << model + "Decompressed response too large: 9000 bytes (limit 4096)"
        << "无法下载 3D 模型 e80246a9471445bfb635be848806a22e（STEP）：解压后的回答过大：9000 "
           "字节（上限 4096）";
    // A reason with a colon, a semicolon and parentheses of its own. The server's word in the last
    // parentheses stays as it is, while the explanation before it is translated.
    QTest::addRow("model refused, Chinese")
        << "zh_CN"
        << model + "HTTP 403: Access forbidden; the server refused the request and may be "
                   "limiting requests, try again later (Forbidden)"
        << "无法下载 3D 模型 e80246a9471445bfb635be848806a22e（STEP）：服务器回答 HTTP "
           "403：访问被禁止：服务器拒绝了请求，可能是在限制请求的次数，请稍后再试（Forbidden）";
    // The short source says nothing of the cause; the shown text names it and adds the number, as
    // for a real 404 from the server further down.
    QTest::addRow("part not found, English") << "en"
                                             << "No result"
                                             << "Component not found (404)";
    // A failure to reach the service is said so by the network itself, which knows its kind;
    // its time-out likewise, and a server's 404 as a part the service does not have.
    QTest::addRow("network, Chinese")
        << "zh_CN"
        << "Network error, the service cannot be reached; check the connection and retry: Host "
           "easyeda.invalid not found"
        << "网络错误，无法连接到服务，请检查网络后重试：Host easyeda.invalid not found";
    // One word in, a whole sentence out: the time-out takes the place that the host's error has in
    // the row above.
    QTest::addRow("network time-out, Chinese")
        << "zh_CN"
        << "Timeout"
        << "网络错误，无法连接到服务，请检查网络后重试：超时";
    // The address holds the word "timeout", yet the text is a 404: what counts is how the text
    // begins, not a word somewhere in it.
    QTest::addRow("server's 404, English")
        << "en"
        << "HTTP 404: Error transferring https://x.invalid/timeout - server replied: Not Found"
        << "Component not found (404)";
    // A text is never read as such a failure by the words it holds: a path, a name or another
    // program's words may hold any of them.
    struct Worded
    {
        const char *name;
        const char *folder;
    };
    // Each folder name holds words that a failure of the network would use. Most also hold a blank
    // or a letter outside ASCII, so the path has to come through unchanged in that respect too.
    const Worded worded[] = {{"timeout", "/home/u/work-timeout é"},
                             {"proxy", "/srv/proxy out"},
                             {"SSL", "/o/SSL 证书"},
                             {"TLS and certificate", "/o/TLS certificate ü"},
                             {"connection refused", "/o/Connection refused"},
                             {"404", "/o/No result (404)"}};
    // Nor as a full disk or a refused permission for a folder named so.
    QTest::addRow("write failure in a folder named as a full disk, English")
        << "en"
        << "Failed to write the WRL model: /o/No space left on device/m.wrl"
        << "Failed to write the WRL 3D model: /o/No space left on device/m.wrl";
    // The words of the system count as a reason only at the end of the text, after a colon or in
    // parentheses. Here they are a folder in the middle of the path, so no cause is put in front.
    QTest::addRow("write failure in a folder named as a refusal, Chinese")
        << "zh_CN"
        << "Failed to write the WRL model: /o/Permission denied/m.wrl"
        << "无法写入 WRL 3D 模型：/o/Permission denied/m.wrl";
    // Two rows for each folder: one inside a message the catalogue knows, where only the frame is
    // translated, and one in a text it does not know, which has to come back whole.
    for (const Worded &w : worded) {
        // The table holds plain bytes in UTF-8; fromUtf8 turns them into the same characters the
        // paths would have.
        const QString folder = QString::fromUtf8(w.folder);
        QTest::addRow("write failure in a folder named %s, Chinese", w.name)
            << "zh_CN"
            << "Failed to write the WRL model: " + folder + "/m.wrl"
            << "无法写入 WRL 3D 模型：" + folder + "/m.wrl";
        QTest::addRow("unknown text naming a folder named %s, English", w.name)
            << "en"
            << "LibrePCB could not read " + folder << "LibrePCB could not read " + folder;
    }
    QTest::addRow("Altium append refusal, English")
        << "en"
        << "Altium PcbLib 暂不支持在已有库上追加或更新，已拒绝覆盖: /data/out/Lib.PcbLib"
        << "Altium PcbLib cannot append to or update an existing library; the existing one was "
           "not overwritten: /data/out/Lib.PcbLib";
    // An English frame around a Chinese refusal. Both are translated separately and joined again,
    // so the English row must not keep a Chinese remainder.
    QTest::addRow("Altium symbol library refusal, English")
        << "en"
        << "Failed to export symbol library: Altium SchLib "
           "暂不支持在已有库上追加或更新，已拒绝覆盖: "
           "/data/out/Lib.SchLib"
        << "Failed to export the symbol library: Altium SchLib cannot append to or update an "
           "existing library; the existing one was not overwritten: /data/out/Lib.SchLib";
    // Only the frame changes here. The refusal inside keeps its ASCII colon and blank, as its
    // source is already the Chinese text.
    QTest::addRow("Altium symbol library refusal, Chinese")
        << "zh_CN"
        << "Failed to export symbol library: Altium SchLib "
           "暂不支持在已有库上追加或更新，已拒绝覆盖: "
           "/data/out/Lib.SchLib"
        << "符号库导出失败：Altium SchLib 暂不支持在已有库上追加或更新，已拒绝覆盖: "
           "/data/out/Lib.SchLib";
    QTest::addRow("LibrePCB parts refusal, English")
        << "en"
        << "LibrePCB: 多部件符号当前未实现安全拆分：LM324"
        << "LibrePCB: a symbol of several parts cannot yet be split safely: LM324";
    QTest::addRow("LibrePCB parts refusal, Chinese")
        << "zh_CN"
        << "LibrePCB: 多部件符号当前未实现安全拆分：LM324"
        << "LibrePCB: 多部件符号当前未实现安全拆分：LM324";
    // A write the disk refused: the system's words (Qt's or the C library's, in English) are
    // shown in the language chosen now, at the front with their cause, the path after them.
    const QString full = QStringLiteral("Failed to write file: /o/Lib.pretty/R.kicad_mod (%1)");
    // The reason moves from the end to the front, behind a short name of the cause, and its
    // parentheses disappear from the end. A reader thus sees "disk full" before a long path.
    QTest::addRow("full disk, Chinese") << "zh_CN" << full.arg("No space left on device")
                                        << "磁盘已满（设备上没有空间）：无法写入文件 "
                                           "/o/Lib.pretty/R.kicad_mod";
    QTest::addRow("full disk, English") << "en" << full.arg("No space left on device")
                                        << "Disk full (No space left on device): Failed to write "
                                           "file /o/Lib.pretty/R.kicad_mod";
    // This source has no path, only a reason after a colon, so nothing is left behind the
    // translated sentence once the reason has moved to the front.
    QTest::addRow("read-only model, Chinese") << "zh_CN"
                                              << "Failed to write the WRL model: Read-only file "
                                                 "system"
                                              << "磁盘为只读（只读文件系统）：无法写入 WRL 3D 模型";
    QTest::addRow("STEP model, English") << "en"
                                         << "Failed to write the STEP model: Disk quota exceeded"
                                         << "Disk quota used up (Disk quota exceeded): Failed to "
                                            "write the STEP 3D model";
    QTest::addRow("staging folder, Chinese") << "zh_CN"
                                             << "Cannot write into the output folder /o: "
                                                "Permission denied"
                                             << "没有写入权限（权限不够）：无法写入输出文件夹 /o";
    // "Failed to open file for writing" and "Failed to write file" are two sources with one
    // Chinese wording: to the user both mean that the file could not be written.
    QTest::addRow("library not opened, Chinese") << "zh_CN"
                                                 << "Failed to open file for writing: "
                                                    "/o/Lib.kicad_sym (Read-only file system)"
                                                 << "磁盘为只读（只读文件系统）：无法写入文件 "
                                                    "/o/Lib.kicad_sym";
    // With three layers the cause goes in front of the outermost one: cause, then the library that
    // failed, then the file. It must not stay in the middle, next to the file.
    QTest::addRow("symbol library on a full disk, Chinese")
        << "zh_CN"
        << "Failed to export symbol library: Failed to write file: /o/Lib.kicad_sym (No space "
           "left on device)"
        << "磁盘已满（设备上没有空间）：符号库导出失败：无法写入文件 /o/Lib.kicad_sym";
    QTest::addRow("footprint library on a full disk, English")
        << "en"
        << "Failed to export footprint library: Failed to write file: /o/Lib.pretty/R.kicad_mod "
           "(No space left on device)"
        << "Disk full (No space left on device): Failed to export the footprint library: Failed "
           "to write file /o/Lib.pretty/R.kicad_mod";
    QTest::addRow("footprint library on a full disk, Chinese")
        << "zh_CN"
        << "Failed to export footprint library: Failed to write file: /o/Lib.pretty/R.kicad_mod "
           "(No space left on device)"
        << "磁盘已满（设备上没有空间）：封装库导出失败：无法写入文件 /o/Lib.pretty/R.kicad_mod";
    // The commit's and the line-oriented writers' texts, each with the system's reason.
    QTest::addRow("symbol commit on a full disk, Chinese")
        << "zh_CN"
        << "Failed to commit symbol library files: Cannot write into the output folder /o: No "
           "space left on device"
        << "磁盘已满（设备上没有空间）：符号库文件提交失败：无法写入输出文件夹 /o";
    QTest::addRow("symbol commit on a full disk, English")
        << "en"
        << "Failed to commit symbol library files: Cannot write into the output folder /o: No "
           "space left on device"
        << "Disk full (No space left on device): Failed to commit the symbol library files: "
           "Cannot write into the output folder /o";
    // The reason stands behind two nested texts, each with a colon of its own. Only the last part,
    // which is a known reason of the system, moves to the front.
    QTest::addRow("library put in place, Chinese")
        << "zh_CN"
        << "Failed to commit symbol library files: Cannot put the new /o/Lib.kicad_sym in place: "
           "Read-only file system"
        << "磁盘为只读（只读文件系统）：符号库文件提交失败：无法将新的 /o/Lib.kicad_sym 放到位";
    // The same kind of frame with nothing after it: the colon and the reason are optional, and the
    // text must not end in a colon.
    QTest::addRow("models committed without a reason, Chinese") << "zh_CN"
                                                                << "Failed to commit 3D model files"
                                                                << "3D 模型文件提交失败";
    QTest::addRow("models committed on a full disk, English")
        << "en"
        << "Failed to commit 3D model files: Cannot create the folder /o/Lib.3dshapes: No space "
           "left on device"
        << "Disk full (No space left on device): Failed to commit the 3D model files: Cannot "
           "create the folder /o/Lib.3dshapes";
    QTest::addRow("left out, Chinese") << "zh_CN"
                                       << "Left out: its footprint was not written"
                                       << "未写入：它的封装未能写入";
    // Three kinds of text in one: an English frame, a Chinese message of the writer and the
    // system's English reason. The English result may keep nothing Chinese, and the path must stay
    // as it is.
    QTest::addRow("PADS decal on a full disk, English")
        << "en"
        << "Failed to export footprint library: PADS: 写入文件时发生 I/O 错误 /o/R0603.d (No "
           "space left on device)"
        << "Disk full (No space left on device): Failed to export the footprint library: PADS: "
           "I/O error while writing the file /o/R0603.d";
    QTest::addRow("PADS decal on a full disk, Chinese")
        << "zh_CN"
        << "Failed to export footprint library: PADS: 写入文件时发生 I/O 错误 /o/R0603.d (No "
           "space left on device)"
        << "磁盘已满（设备上没有空间）：封装库导出失败：PADS: 写入文件时发生 I/O 错误 /o/R0603.d";
    // Not each reason gets a cause in front. "Input/output error" tells the user no more than its
    // own words do, so it stays in parentheses at the end.
    QTest::addRow("PADS symbols, other reason, English")
        << "en"
        << "Failed to export symbol library: PADS: 写入符号库时发生 I/O 错误 (Input/output error)"
        << "Failed to export the symbol library: PADS: I/O error while writing the symbol "
           "library (Input/output error)";
    QTest::addRow("P-CAD refused folder, English")
        << "en"
        << "P-CAD: 无法写入文件：/o/Lib.lia (Permission denied)"
        << "No permission to write (Permission denied): P-CAD: cannot write the file: /o/Lib.lia";
    // The shown text names the target once at the start of the inner message, though the source
    // has the name in the middle of it. A translation may move such a name; only the file has to
    // be carried over.
    QTest::addRow("Xpedition ZIP on a read-only disk, English")
        << "en"
        << "Failed to export footprint library: 无法写入 Xpedition 封装 ZIP：L.zip (Read-only file "
           "system)"
        << "Read-only disk (Read-only file system): Failed to export the footprint library: "
           "Xpedition: cannot write the footprint ZIP: L.zip";
    QTest::addRow("CADSTAR on a full disk, English")
        << "en"
        << "CADSTAR: 写入文件时发生 I/O 错误：/o/Lib.lib (No space left on device)"
        << "Disk full (No space left on device): CADSTAR: I/O error while writing the file: "
           "/o/Lib.lib";
    QTest::addRow("Eagle library on a full disk, English")
        << "en"
        << "Failed to export footprint library: Eagle: 无法写入完整库：/o/Lib.lbr (No space left "
           "on device)"
        << "Disk full (No space left on device): Failed to export the footprint library: Eagle: "
           "cannot write the complete library: /o/Lib.lbr";
    QTest::addRow("Horizon pool file, other reason, English")
        << "en"
        << "Horizon: 文件提交失败：/o/units/u.json (Input/output error)"
        << "Horizon: could not commit the file: /o/units/u.json (Input/output error)";
    QTest::addRow("Allegro manifest on a read-only disk, English")
        << "en"
        << "Allegro: 无法写入 manifest.json (Read-only file system)"
        << "Read-only disk (Read-only file system): Allegro: cannot write manifest.json";
    QTest::addRow("Altium symbol library on a full disk, English")
        << "en"
        << "Failed to export symbol library: Altium SchLib 写入文件失败：/o/L.SchLib (No space "
           "left on device)"
        << "Disk full (No space left on device): Failed to export the symbol library: Altium "
           "SchLib: could not write the file: /o/L.SchLib";
    QTest::addRow("Altium symbol library on a full disk, Chinese")
        << "zh_CN"
        << "Failed to export symbol library: Altium SchLib 写入文件失败：/o/L.SchLib (No space "
           "left on device)"
        << "磁盘已满（设备上没有空间）：符号库导出失败：Altium SchLib 写入文件失败：/o/L.SchLib";
    // The Altium writers' compound file not saved for a reason of their own, not the system's.
    QTest::addRow("Altium footprint library, its data missing, Chinese")
        << "zh_CN"
        << "Altium PcbLib 写入文件失败：/o/L.PcbLib (Missing data)"
        << "Altium PcbLib 写入文件失败：/o/L.PcbLib（要写入的数据缺失）";
    // A reason of the writer's own is handled as a reason of the system without a cause would be:
    // it stays in parentheses at the end. In English it is shown unchanged.
    QTest::addRow("Altium symbol library not set up, English")
        << "en"
        << "Altium SchLib 写入文件失败：/o/L.SchLib (Not initialized)"
        << "Altium SchLib: could not write the file: /o/L.SchLib (Not initialized)";
    // A writer's note or refusal in the window's language, the messages within it too (a
    // field, a reason, a refusal shared by the writers), its names and paths as they are.
    const QString pinName =
        QStringLiteral("Altium SchLib 组件 U1 的引脚 3 名称超过 255 字节，已拒绝写入");
    // The English sentence names the pin after the word "name", the Chinese one before it.
    // Component, number and limit are therefore put in by place and not in the order in which they
    // were found.
    QTest::addRow("Altium field, English")
        << "en" << pinName
        << "Altium SchLib: in component U1, the name of pin 3 is longer than 255 bytes; refused";
    QTest::addRow("Altium field, Chinese") << "zh_CN" << pinName << pinName;
    // An English frame, a Chinese refusal and two values in it, the footprint and the field.
    // English puts the field into parentheses behind the sentence, so the two values end up
    // further apart than in the source.
    const QString notFinite =
        QStringLiteral("Failed to export footprint library: Eagle: 封装 "
                       "R0603 的数值 pads[1].width 不是有限数，已拒绝写入该封装");
    // The commit's texts, as the commit makes them from the catalogue.
    const QString takenOver =
        CommitMessages::text(
            QT_TRANSLATE_NOOP("CommitMessages",
                              "本次转换暂停的时间超过了它的锁的期限，另一个转换接手了它的提交；"
                              "那个转换尚未完成提交，下次启动时会完成它：%1"))
            .arg(QStringLiteral("/o/.corvane-commit/journal.json"));
    // The source is made as the commit makes it, with the path put into the catalogue text. The
    // test thus follows a changed wording of the source only as far as the catalogue still has it.
    QTest::addRow("commit taken over, English")
        << "en" << takenOver
        << "This conversion was stopped for longer than its lock lasts, and another conversion "
           "took its commit over; that one has not finished it yet, and the next start finishes "
           "it: /o/.corvane-commit/journal.json";
    QTest::addRow("commit taken over, Chinese")
        << "zh_CN" << takenOver
        << "本次转换暂停的时间超过了它的锁的期限，另一个转换接手了它的提交；那个转换尚未完成提交，"
           "下次启动时会完成它：/o/.corvane-commit/journal.json";
    // The places stand in the order %3, %2, %1 in this text. arg() with three values fills them in
    // one pass by number: 2 paths of 3 in /o. Three calls in a row could take a "%2" inside a path
    // for a place to fill.
    const QString finishedByAnother =
        CommitMessages::text(
            QT_TRANSLATE_NOOP("CommitMessages",
                              "本次转换暂停的时间超过了它的锁的期限，另一个转换完成了它的提交：%3 "
                              "中的 %2 个路径里有 %1 个保存着本次转换写入的内容，其余的由那个转换"
                              "列出"))
            .arg(QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("/o"));
    QTest::addRow("commit finished by another, English")
        << "en" << finishedByAnother
        << "This conversion was stopped for longer than its lock lasts, and another conversion "
           "finished its commit: 2 of 3 paths in /o hold what this one wrote, and that conversion "
           "named the others";
    QTest::addRow("commit finished by another, Chinese")
        << "zh_CN" << finishedByAnother
        << "本次转换暂停的时间超过了它的锁的期限，另一个转换完成了它的提交：/o 中的 3 个路径里有 2 "
           "个保存着本次转换写入的内容，其余的由那个转换列出";
    // A reason within a reason: the backup path, taken.
    const QString backupTaken =
        CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "无法在 %2 中保留 %1 的备份：%3"))
            .arg(QStringLiteral("/o/Lib.kicad_sym"), QStringLiteral("/b/set"),
                 CommitMessages::text(QT_TRANSLATE_NOOP("CommitMessages", "备份路径已被占用")));
    // The third value is itself a text of the catalogue and must be translated, while the first
    // two are paths and must not be. The result therefore has no Chinese left although only the
    // outer text was looked up first.
    QTest::addRow("backup path taken, English")
        << "en" << backupTaken
        << "Cannot keep a backup of /o/Lib.kicad_sym in /b/set: the backup path is taken";
    QTest::addRow("backup path taken, Chinese")
        << "zh_CN" << backupTaken
        << "无法在 /b/set 中保留 /o/Lib.kicad_sym 的备份：备份路径已被占用";
    QTest::addRow("value not finite, English")
        << "en" << notFinite
        << "Failed to export the footprint library: Eagle: a value of footprint R0603 cannot be "
           "written (pads[1].width is not a finite number); the footprint is refused";
    QTest::addRow("value not finite, Chinese")
        << "zh_CN" << notFinite
        << "封装库导出失败：Eagle: 封装 R0603 的数值 pads[1].width 不是有限数，已拒绝写入该封装";
    QTest::addRow("PADS arcs, English")
        << "en"
        << "PADS: 封装 SOIC-8 包含圆弧，当前 Decal 导出尚未实现圆弧图元"
        << "PADS: footprint SOIC-8 has arcs, which cannot be written into a PCB decal yet";
    // Parentheses within parentheses: the first name carries its own note about the mounting hole.
    // The names must be split at the word between them, not at the first closing parenthesis, and
    // the note is translated as a part of the name. English puts both names before the path.
    QTest::addRow("Horizon names, English")
        << "en"
        << "Horizon: 焊盘 名称清洗后输出路径冲突：R_1-MH1（R/1/MH1（安装孔） 与 R_1/MH1）"
        << "Horizon: the pad names R/1/MH1 (mounting hole) and R_1/MH1 give the same output path "
           "once cleaned: R_1-MH1";
    // "Is a directory" has no cause of its own to name, so it stays behind the path, now in
    // full-width parentheses. The earlier row with the same reason ends in a colon instead: the
    // form depends on the message around it.
    QTest::addRow("PADS file with a reason, Chinese")
        << "zh_CN"
        << "PADS: 无法写入文件 /o/R.d (Is a directory)"
        << "PADS: 无法写入文件 /o/R.d（是一个目录）";
    // Behind the colon stand two messages joined by "; ". Each is translated by itself and the
    // separator is kept, so a list of reasons must not be looked up as one text.
    QTest::addRow("Horizon tools, English")
        << "en"
        << "Horizon Pool 官方更新失败，原有库未修改：Horizon: 无法读取 pool.json：/o/pool.json; "
           "Horizon: 未找到 Horizon Pool 工具（Horizon 导出组件不可用）"
        << "Updating the Horizon pool failed; the existing pool was not changed: "
           "Horizon: cannot read pool.json: /o/pool.json; Horizon: the Horizon pool tools were "
           "not found (the Horizon export is not available)";
    // The quotes belong to the message and change with the language; the blank inside the name
    // does not.
    QTest::addRow("KiCad symbol name, Chinese") << "zh_CN"
                                                << "Invalid symbol name: \"a b\""
                                                << "符号名称无效：“a b”";
    // The reason holds a closing parenthesis in quotes and ends with another one. Looking for the
    // first closing parenthesis would cut it short. The Chinese text also puts the place in the
    // file first and the fault after it.
    QTest::addRow("KiCad library unreadable, Chinese")
        << "zh_CN"
        << "Failed to export symbol library: Existing symbol library cannot be read: "
           "/o/L.kicad_sym (unexpected ')' at line 12)"
        << "符号库导出失败：现有的符号库 /o/L.kicad_sym 无法读取：第 12 行：多余的“)”";
    // The shown sentence places the path in its middle, so the reason no longer stands in
    // parentheses but follows a colon at the end.
    QTest::addRow("KiCad library unreadable, English")
        << "en"
        << "Existing symbol library cannot be read: /o/L.kicad_sym (not a KiCad symbol library)"
        << "The existing symbol library /o/L.kicad_sym cannot be read: not a KiCad symbol library";
    // The system's other words are said in the window's language too; words the catalogue
    // does not know are shown as they came.
    QTest::addRow("other system reason, Chinese") << "zh_CN"
                                                  << "Failed to write file: /o/x (Broken pipe)"
                                                  << "无法写入文件 /o/x：断开的管道";
    // The frame is known and the reason is not: the frame is translated all the same, and the
    // reason keeps its English words.
    QTest::addRow("unknown system reason") << "zh_CN"
                                           << "Failed to write file: /o/x (Exec format error)"
                                           << "无法写入文件 /o/x：Exec format error";
    // A folder that cannot be made names the system's reason, a file in the way as its cause.
    QTest::addRow("folder below a file, Chinese")
        << "zh_CN"
        << "Cannot create the folder /o/file/out: Not a directory"
        << "路径上有文件挡住了文件夹（不是目录）：无法创建文件夹 /o/file/out";
    QTest::addRow("folder below a file, English")
        << "en"
        << "Cannot create the folder /o/file/out: Not a directory"
        << "A file is in the way (Not a directory): Cannot create the folder /o/file/out";
    // Here the folder is the cause of the model's failure, and the system's words the cause of the
    // folder's. The short name of the cause goes in front of both.
    QTest::addRow("model folder on a read-only disk, Chinese")
        << "zh_CN"
        << "Failed to write the STEP model: Cannot create the folder /o/Lib.3dshapes: Read-only "
           "file system"
        << "磁盘为只读（只读文件系统）：无法写入 STEP 3D 模型：无法创建文件夹 /o/Lib.3dshapes";
    QTest::addRow("companion file, English")
        << "en"
        << "Failed to write symbol companion file: Lib_PADS.p (Input/output error)"
        << "Cannot write the symbol companion file: Lib_PADS.p (Input/output error)";
    QTest::addRow("companion file, Chinese")
        << "zh_CN"
        << "Failed to write symbol companion file: Lib_PADS.p (Input/output error)"
        << "无法写入符号伴随文件：Lib_PADS.p（输入/输出错误）";
    // The two numbers change places: "1 of 3" becomes three images, of which one was written.
    // Swapped by mistake they would still give a readable but wrong sentence.
    QTest::addRow("preview images, some written, Chinese")
        << "zh_CN"
        << "Partial export failure: 1 of 3 images exported (No space left on device)"
        << "磁盘已满（设备上没有空间）：仅导出了 3 张预览图中的 1 张";
    QTest::addRow("backup kept, Chinese")
        << "zh_CN"
        << "Failed to commit symbol library files: Cannot keep a backup of /o/L.p in /b/1: "
           "Permission denied"
        << "没有写入权限（权限不够）：符号库文件提交失败：无法在 /b/1 中保留 /o/L.p 的备份";
    // The source is Chinese and has no value in it, so it is looked up as a whole.
    QTest::addRow("refusal of an update, English")
        << "en"
        << "PADS ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出"
        << "The PADS ASCII footprint library cannot be updated or retried; choose to overwrite "
           "it whole";
    // A text the catalogue does not know comes back unchanged, its angle brackets included:
    // nothing is escaped at this step.
    QTest::addRow("outside text") << "en"
                                  << "HTTP 500: <b>Internal</b>"
                                  << "HTTP 500: <b>Internal</b>";
    // Empty in, empty out: no general "unknown error" is put in its place.
    QTest::addRow("empty") << "zh_CN"
                           << ""
                           << "";
}

void TestExportMessageText::shownInTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    // The catalogue object has to exist while the text is made, so it stands in a variable.
    // Checking that it was installed tells a catalogue that did not load from a wrong translation.
    const InstalledCatalogue catalogue(language);
    QVERIFY(catalogue.installed());
    QCOMPARE(exportMessageText(message), expected);
}

// A reason inside another text (a recovery notice's) is said alone, in the language.
void TestExportMessageText::reasonShownInTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("expected");
    QTest::addRow("system's words, Chinese") << "zh_CN"
                                             << "Read-only file system"
                                             << "只读文件系统";
    QTest::addRow("system's words, English") << "en"
                                             << "Permission denied"
                                             << "Permission denied";
    // The commit's reasons are English in the source, as the system's are, and are found by the
    // same call.
    QTest::addRow("commit's reason, Chinese") << "zh_CN"
                                              << "its record cannot be read"
                                              << "它的记录无法读取";
    // A reason may carry a value: the folder after the colon is kept while the words before it are
    // translated.
    QTest::addRow("commit's reason with a path, Chinese") << "zh_CN"
                                                          << "unsafe output root: /x"
                                                          << "输出文件夹不安全：/x";
    // A number inside an unknown sentence must not make it look like a known one.
    QTest::addRow("another text") << "zh_CN"
                                  << "Lib 42 is odd"
                                  << "Lib 42 is odd";
}

void TestExportMessageText::reasonShownInTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, reason);
    QFETCH(QString, expected);
    const InstalledCatalogue catalogue(language);
    QVERIFY(catalogue.installed());
    // A reason said alone gets no cause in front: "Read-only file system" gives just its
    // translation, where exportMessageText would also name the read-only disk.
    QCOMPARE(exportReasonText(reason), expected);
}

// The run's status line (plain English in the view model) is shown in the window's language,
// with its numbers, its model note, its notices and a failure's reason.
void TestExportMessageText::statusShownInTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("expected");
    QTest::addRow("success, Chinese") << "zh_CN"
                                      << "Export completed successfully"
                                      << "导出成功完成";
    QTest::addRow("success, English") << "en"
                                      << "Export completed successfully"
                                      << "Export completed successfully";
    // The count, the model note and the number in its parentheses are three pieces. Chinese has no
    // plural and joins the pieces with full-width marks.
    QTest::addRow("errors and models, Chinese")
        << "zh_CN"
        << "Completed with 3 errors; no 3D model was written (2 missing)"
        << "导出完成，3 个错误；未写入任何 3D 模型（缺少 2 个）";
    QTest::addRow("some models, English") << "en"
                                          << "Export completed; 1 of 4 3D models were not written"
                                          << "Export completed; 1 of 4 3D models were not written";
    // The order of the numbers turns round: "1 of 4" becomes four models, of which one was not
    // written.
    QTest::addRow("some models, Chinese") << "zh_CN"
                                          << "Export completed; 1 of 4 3D models were not written"
                                          << "导出完成；4 个 3D 模型中有 1 个未写入";
    // Progress and part are carried over as they are; only the words and the parentheses change.
    QTest::addRow("preload with part, Chinese") << "zh_CN"
                                                << "Preloading... 2/5 (C2040)"
                                                << "正在预加载... 2/5（C2040）";
    QTest::addRow("cancelled, English") << "en"
                                        << "Export cancelled"
                                        << "Export cancelled";
    QTest::addRow("cancelled, Chinese") << "zh_CN"
                                        << "Export cancelled"
                                        << "导出已取消";
    // What follows "Export failed: " is a message like those of the first table and gets the same
    // translation as there.
    QTest::addRow("failed with reason, Chinese") << "zh_CN"
                                                 << "Export failed: Component preload data missing"
                                                 << "导出失败：未能读取元器件数据";
    // Two lines, a status and a notice, each translated by itself and joined by the same line
    // break. The first has the singular "1 error", so both forms of the word have to be read.
    QTest::addRow("notice, Chinese")
        << "zh_CN"
        << "Completed with 1 error\nReplaced the existing library /o/Lib.SchLib (this format "
           "cannot "
           "be merged); the previous one is kept for three days in /b/1 (or until three newer "
           "backups of it are made)"
        << "导出完成，1 个错误\n已替换现有的库 /o/Lib.SchLib（此格式无法合并）；原来的库在 /b/1 "
           "中保留三天（或直到它有三个更新的备份）";
    // The cause is put in front of the message, not in front of the status: "export failed" stays
    // first.
    QTest::addRow("full disk, Chinese")
        << "zh_CN"
        << "Export failed: Cannot write into the output folder /o: No space left on device"
        << "导出失败：磁盘已满（设备上没有空间）：无法写入输出文件夹 /o";
    // Errors that all share one system reason name it, with the output folder (which may hold
    // "; " itself), before the model note.
    const QString caused = QStringLiteral("Completed with 26 errors: %1 in /o; x; no 3D model was "
                                          "written (25 missing)");
    // The folder is "/o; x", so the source has "; " twice and only the second opens the model
    // note. A cut at the first would leave "/o" as the folder and "x" as an unknown piece.
    QTest::addRow("full disk named, Chinese")
        << "zh_CN" << caused.arg("the disk is full (No space left on device)")
        << "导出完成，26 个错误：磁盘已满（设备上没有空间），位于 /o; x；未写入任何 3D 模型（缺少 "
           "25 个）";
    // The English text is made from the catalogue too, with "error(s)" for any count, so it
    // differs from the source even though both are English.
    QTest::addRow("full disk named, English")
        << "en" << caused.arg("the disk is full (No space left on device)")
        << "Completed with 26 error(s): the disk is full (No space left on device) in /o; x; no 3D "
           "model was written (25 missing)";
    // The same text without a model note: the folder then runs to the end of the line.
    QTest::addRow("permission named, Chinese")
        << "zh_CN"
        << "Completed with 1 error: there is no permission to write (Permission denied) in /o"
        << "导出完成，1 个错误：没有写入权限（权限不够），位于 /o";
    QTest::addRow("read-only disk named, English")
        << "en"
        << "Completed with 2 errors: the disk is read-only (Read-only file system) in /o"
        << "Completed with 2 error(s): the disk is read-only (Read-only file system) in /o";
    QTest::addRow("quota named, Chinese")
        << "zh_CN"
        << "Completed with 2 errors: the disk quota is used up (Disk quota exceeded) in /o"
        << "导出完成，2 个错误：磁盘配额已用完（超出磁盘限额），位于 /o";
    // Missing models that all share an error of the system say it as their rows do, though
    // the folder holds "; ".
    const QString modelFolder =
        QStringLiteral("Export completed; no 3D model was written (26 missing): Cannot create "
                       "the folder /o; x/Lib.3dmodels: Not a directory");
    // Now the first "; " opens the model note and the second belongs to the folder, the reverse of
    // the case above. Neither the first nor the last separator can be used blindly; the note has
    // to be recognised by its words.
    QTest::addRow("model folder not made, Chinese")
        << "zh_CN" << modelFolder
        << "导出完成；未写入任何 3D 模型（缺少 26 个）：路径上有文件挡住了文件夹（不是目录）：无法"
           "创建文件夹 /o; x/Lib.3dmodels";
    QTest::addRow("model folder not made, English")
        << "en" << modelFolder
        << "Export completed; no 3D model was written (26 missing): A file is in the way (Not a "
           "directory): Cannot create the folder /o; x/Lib.3dmodels";
    // Errors counted, models counted and a shared reason all in one status. The reason follows the
    // model note and has its cause in front, as in a row of the first table.
    QTest::addRow("model folder without permission, Chinese")
        << "zh_CN"
        << "Completed with 1 error; 3 of 4 3D models were not written: Cannot create the folder "
           "/o/Lib.3dmodels: Permission denied"
        << "导出完成，1 个错误；4 个 3D 模型中有 3 个未写入：没有写入权限（权限不够）：无法创建"
           "文件夹 /o/Lib.3dmodels";
    // The separator alone does not make a status: with an unknown first piece the text comes back
    // whole.
    QTest::addRow("unknown text") << "zh_CN"
                                  << "Something else; entirely"
                                  << "Something else; entirely";
}

void TestExportMessageText::statusShownInTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, status);
    QFETCH(QString, expected);
    const InstalledCatalogue catalogue(language);
    QVERIFY(catalogue.installed());
    QCOMPARE(exportStatusText(status), expected);
}

namespace {

// What a part brings of its own into a writer's texts: its names, numbers and texts, in
// whatever language the part has them.
QString partText(const LibraryExportItem &item)
{
    // This is the list of what may rightly appear in another language later on. A value a writer
    // repeats but that is not listed here would be reported as an untranslated word.
    QStringList texts{item.lcscId,
                      item.name,
                      item.symbol.name,
                      item.symbol.description,
                      item.symbol.designatorPrefix,
                      item.footprint.name};
    for (const IrPin &pin : item.symbol.pins)
        texts << pin.name << pin.designator << pin.nameAnchor << pin.numberAnchor;
    for (const IrSymbolText &text : item.symbol.texts)
        texts << text.text << text.anchor;
    for (const IrPad &pad : item.footprint.pads)
        texts << pad.number << pad.net;
    for (const IrText &text : item.footprint.texts)
        texts << text.text;
    for (const Model3DIr &model : item.footprint.models)
        texts << model.name;
    // One value per line, so that the end of one and the start of the next cannot form a word that
    // no part has.
    return texts.join(QLatin1Char('\n'));
}

// Parts that make the writers refuse or take note of what they cannot carry, each a changed
// copy of a real part: numbers that are not finite, shapes filled, dashed or curved, elements
// on the keep-out, inner copper and other layers, pads of every shape, names empty, doubled,
// or not ASCII, mounting holes, slots and vias.
QList<LibraryExportItem> provokingParts(const LibraryExportItem &part)
{
    QList<LibraryExportItem> parts;
    // Works on a copy, so the changes do not add up: each new part has one family of oddities, and
    // a refusal for one does not hide what the writer says of another. The suffix gives each copy
    // an id of its own.
    const auto changed = [&](const QString &suffix, const auto &change) {
        LibraryExportItem copy = part;
        copy.lcscId += suffix;
        change(copy);
        parts.append(copy);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    changed(QStringLiteral("-nan"), [&](LibraryExportItem &p) {
        // A part without pads or pins is left as it is; taking the first element of an empty list
        // would be an error.
        if (!p.footprint.pads.isEmpty())
            p.footprint.pads[0].x = nan;
        if (!p.symbol.pins.isEmpty())
            p.symbol.pins[0].x = nan;
    });
    // A finite number this time, but a billion units out: it passes a check for finite values and
    // tries the limits of the format instead.
    changed(QStringLiteral("-far"), [](LibraryExportItem &p) {
        if (!p.footprint.pads.isEmpty())
            p.footprint.pads[0].x = 1e9;
    });
    changed(QStringLiteral("-filled"), [](LibraryExportItem &p) {
        IrSymbolPolyline polygon;
        polygon.points = {{0, 0}, {2, 0}, {2, 2}};
        polygon.filled = true;
        polygon.strokeStyle = IrStrokeStyle::Dash;
        p.symbol.polygons.append(polygon);
        IrSymbolRectangle rectangle;
        rectangle.x1 = 2;
        rectangle.y1 = 1;
        rectangle.filled = true;
        rectangle.cornerRadiusX = 0.5;
        p.symbol.rectangles.append(rectangle);
        IrSymbolArc arc; // three points on a line
        arc.midX = 1;
        arc.endX = 2;
        p.symbol.arcs.append(arc);
        // Three points but a single segment, a curve whose control points keep their default. A
        // writer that has no curves must draw or refuse this from what it finds.
        IrSymbolPath path;
        path.points = {{0, 0}, {1, 1}, {2, 0}};
        IrPathSegment curve;
        curve.kind = IrPathSegmentKind::CubicBezier;
        curve.end = QPointF(2, 0);
        path.segments = {curve};
        p.symbol.paths.append(path);
        IrSymbolEllipse ellipse;
        ellipse.radiusX = 2;
        ellipse.radiusY = 1;
        p.symbol.ellipses.append(ellipse);
    });
    changed(QStringLiteral("-layers"), [](LibraryExportItem &p) {
        IrTrack track;
        track.points = {{0, 0}, {1, 0}};
        track.width = 0.1;
        track.layer = IrLayer::KeepOut;
        p.footprint.tracks.append(track);
        IrRectangle rectangle;
        rectangle.rect = QRectF(0, 0, 1, 1);
        rectangle.layer = IrLayer::InnerCopper2;
        p.footprint.rectangles.append(rectangle);
        // Start and end angle are equal, so the arc has no sweep: neither a clear full circle nor
        // a clear empty arc.
        IrArc arc;
        arc.radius = 1;
        arc.startAngle = 30;
        arc.endAngle = 30;
        arc.layer = IrLayer::Document;
        p.footprint.arcs.append(arc);
        IrSolidRegion keepOut;
        keepOut.points = {{0, 0}, {1, 0}, {1, 1}};
        keepOut.keepOut = true;
        p.footprint.solidRegions.append(keepOut);
    });
    changed(QStringLiteral("-pads"), [](LibraryExportItem &p) {
        const IrPadShape shapes[] = {IrPadShape::RoundRect, IrPadShape::Polygon,
                                     IrPadShape::Trapezoid, static_cast<IrPadShape>(9)};
        int n = 0;
        // The number is raised before use, so the pads are P1 to P4. The odd ones lie on the top
        // copper and the even ones on an inner layer: the polygon pad, which gets no points, is P2
        // and thus on the inner layer.
        for (const IrPadShape shape : shapes) {
            IrPad pad;
            pad.number = QStringLiteral("P%1").arg(++n);
            pad.shape = shape;
            pad.size = QSizeF(1, 0.5);
            pad.rotation = 30;
            pad.layer = n % 2 == 0 ? IrLayer::InnerCopper1 : IrLayer::TopCopper;
            p.footprint.pads.append(pad);
        }
        // A slotted through-hole pad turned off the axes, whose number has a blank and a
        // quote, and a via of the same hole.
        IrPad hole = p.footprint.pads.value(0);
        // The copied pad is the part's own first one, or P1 if the part had none: the loop above
        // has added four, so there is one to copy.
        hole.kind = IrPadKind::ThroughHole;
        hole.layer = IrLayer::MultiLayer;
        hole.size = QSizeF(2, 1);
        hole.holeDiameter = 0.5;
        // Two variants of the same hole: a slot of length 1.2 turned by 45 degrees, and a round
        // one of slot length 0 without a number.
        for (const auto &[number, slot, rotation] :
             {std::tuple{QStringLiteral("S 1\""), 1.2, 45.0}, std::tuple{QString(), 0.0, 0.0}}) {
            hole.number = number;
            hole.holeLength = slot;
            hole.rotation = rotation;
            hole.shape = slot > 0 ? IrPadShape::Oval : IrPadShape::Ellipse;
            p.footprint.pads.append(hole);
        }
        if (!p.footprint.pads.isEmpty())
            p.footprint.pads.append(p.footprint.pads.first()); // its number twice
        p.footprint.holes.append(IrHole{1, 1, 0.5, false});
    });
    // The footprint's name is not ASCII and also holds a slash, which would make a folder in a
    // path. The symbol has no name at all and a part count of 0.
    changed(QStringLiteral("-names"), [](LibraryExportItem &p) {
        p.footprint.name = QStringLiteral("电阻/封装");
        p.symbol.name = QString();
        IrText text;
        text.text = QStringLiteral("电阻 R1");
        p.footprint.texts.append(text);
        if (!p.symbol.pins.isEmpty()) {
            p.symbol.pins[0].name = QStringLiteral("V CC\"");
            // The second copy of the first pin has the same name and place but no designator, so
            // the name is doubled and one pin cannot be assigned to a pad.
            p.symbol.pins.append(p.symbol.pins.first());
            p.symbol.pins.last().designator.clear();
        }
        p.symbol.partCount = 0;
    });
    return parts;
}

// What the writer of `target` says of the libraries of `items` written into `dir`: a combined
// library whole, of symbols alone and of footprints alone; else a symbol and a footprint
// library. Whether each was written, with its texts. `at` gives the path of each library.
QList<std::pair<bool, QStringList>>
writeLibraries(int target, const QList<LibraryExportItem> &items, const QString &dir,
               const std::function<QString(const QString &)> &at)
{
    // One entry for each library tried, in a fixed order: whole, symbols, footprints. writerTexts
    // compares two runs entry by entry and relies on that order.
    QList<std::pair<bool, QStringList>> written;
    QList<SymbolIr> symbols;
    QList<FootprintIr> footprints;
    for (const LibraryExportItem &item : items) {
        symbols << item.symbol;
        footprints << item.footprint;
    }
    // A target with combined libraries gives up to three entries, another one up to two. A target
    // without one of the writers gives no entry for it, rather than a failed one.
    if (ExportPlan::isCombinedLibraryFormat(target)) {
        if (const auto writer = createFootprintExporter(target)) {
            // The path goes through the caller's function just before the library is written,
            // which lets the caller put a file in its way first. The texts are read after the
            // call, as that is when the writer has them.
            const bool ok = writer->exportFullLibrary(
                items, QStringLiteral("Lib"),
                at(dir + QStringLiteral("/Full") + writer->fileExtension()), true, QString());
            written.append({ok, writer->diagnostics()});
        }
    }
    if (const auto writer = createSymbolExporter(target)) {
        const bool ok = writer->exportSymbolLibrary(
            symbols, QStringLiteral("Lib"),
            at(dir + QStringLiteral("/Symbols") + writer->fileExtension()), false, false,
            QString());
        written.append({ok, writer->diagnostics()});
    }
    if (const auto writer = createFootprintExporter(target)) {
        const bool ok = writer->exportFootprintLibrary(
            footprints, QStringLiteral("Lib"),
            at(dir + QStringLiteral("/Footprints") + writer->fileExtension()), false, true,
            QString(), QString(), false, dir);
        written.append({ok, writer->diagnostics()});
    }
    return written;
}

// The texts a writer gave: all of them, once each, and those of each library that a file in
// the way kept it from writing.
struct WriterTexts
{
    QStringList texts;
    // One list for each library that was written without the obstacle and not with it. The lists
    // stay separate because each library has to give the reason by itself.
    QList<QStringList> blocked;
};

// Every text the writer of `target` gives for each part in a library of its own, and for all
// of them in one library, written into `folder` (writeLibraries). With an `obstacle`, a file
// stands in the way: "/" the libraries go below a file, another name a file stands at that
// place in each library; each library is also written without it, so that those the file
// alone kept from being written are known.
WriterTexts writerTexts(int target, const QList<LibraryExportItem> &parts, const QString &folder,
                        const QString &obstacle = QString())
{
    WriterTexts texts;
    int libraries = 0;
    // Writes one set of parts, with the obstacle and, if there is one, also without it, and adds
    // the texts to the result. Both runs use the same parts, so the obstacle is the only
    // difference between them.
    const auto write = [&](const QList<LibraryExportItem> &items) {
        // The counter gives each call a new folder: 0 for the first part, 1 for the second, and
        // the next number for all parts together. No run finds the libraries of an earlier one.
        const QString dir = QDir(folder).filePath(QString::number(libraries++));
        QList<std::pair<bool, QStringList>> free;
        if (!obstacle.isEmpty()) {
            QDir().mkpath(dir + QStringLiteral("-free"));
            free = writeLibraries(target, items, dir + QStringLiteral("-free"),
                                  [](const QString &library) { return library; });
        }
        // The file takes the place of the folder itself, so a library path such as 0/Symbols lies
        // below a file and cannot be made.
        if (obstacle == QLatin1String("/"))
            writeFile(dir, "in the way");
        else
            QDir().mkpath(dir);
        const auto blocked = [&obstacle](const QString &library) {
            // The library's path becomes a folder that already holds a file where the writer wants
            // a folder of its own: with "shapes" this is the file "shapes" inside the library. The
            // folder has to be made first, since the library does not exist yet.
            if (!obstacle.isEmpty() && obstacle != QLatin1String("/")) {
                const QString path = QDir(library).filePath(obstacle);
                QDir().mkpath(QFileInfo(path).path());
                writeFile(path, "in the way");
            }
            return library;
        };
        const QList<std::pair<bool, QStringList>> written =
            writeLibraries(target, items, dir, blocked);
        for (qsizetype i = 0; i < written.size(); ++i) {
            texts.texts << written.at(i).second;
            // Counts only libraries that fail because of the obstacle. One that the writer also
            // refuses without it has another reason and need not name the system's. Without an
            // obstacle the first run is empty and nothing is added.
            if (!written.at(i).first && i < free.size() && free.at(i).first)
                texts.blocked << written.at(i).second;
        }
    };
    // Parts alone come first: in a common library one refused part might stop the writer before it
    // says anything of the others. The common library then brings out what only several parts
    // together provoke.
    for (const LibraryExportItem &part : parts)
        write({part});
    write(parts);
    texts.texts.removeDuplicates();
    return texts;
}

// The arguments of a writer's text that are no message of the catalogue themselves (names,
// numbers, paths, the places of values), found through the messages within it. The system's
// reason after a text, in parentheses, is none: it is said in the language.
QStringList valuesOf(const QString &text)
{
    // The first group takes as much as it can, so only the last parentheses count as the reason,
    // and these may hold no others. The dot also matches line breaks, since a tool's output may
    // have several lines.
    static const QRegularExpression reasoned(QStringLiteral("^(.*) \\([^()]+\\)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    // The end is cut off only if the text before it is a known message. Otherwise the parentheses
    // belong to the text, as in a name that ends in them, and it is looked up whole below.
    if (const QRegularExpressionMatch match = reasoned.match(text);
        match.hasMatch() && WriterMessages::match(match.captured(1)))
        return valuesOf(match.captured(1));
    const std::optional<WriterMessages::Match> made = WriterMessages::match(text);
    // No message of the catalogue, so the text is itself a value: a name, a number or a path. This
    // is also where the calls below come to an end.
    if (!made)
        return {text};
    QStringList values;
    // A value may be a message again, with values of its own. Going down into it keeps the inner
    // message among the words to be checked; taken whole as a value, its untranslated words would
    // go unseen.
    for (const QString &argument : made->arguments)
        values << valuesOf(argument);
    return values;
}

} // namespace

void TestExportMessageText::everyWriterTextInTheLanguage_data()
{
    QTest::addColumn<int>("target");
    // A file in the way of the libraries (writerTexts); empty: none. Every library the writer
    // then fails to write says why, in the system's words ("Not a directory").
    QTest::addColumn<QString>("obstacle");
    // These writers get two rows each, one with nothing in the way and one below a file. KiCad and
    // LibrePCB follow with obstacle rows only.
    const std::pair<const char *, TargetFormat> writers[] = {
        {"Altium", TargetFormat::Altium},   {"Xpedition", TargetFormat::Xpedition},
        {"Allegro", TargetFormat::Allegro}, {"PADS", TargetFormat::Pads},
        {"Eagle", TargetFormat::Eagle},     {"P-CAD", TargetFormat::Pcad},
        {"CADSTAR", TargetFormat::Cadstar}, {"OrCAD", TargetFormat::Orcad},
        {"Horizon", TargetFormat::Horizon}};
    for (const auto &[name, target] : writers)
        QTest::addRow("%s", name) << static_cast<int>(target) << QString();
    for (const auto &[name, target] : writers)
        QTest::addRow("%s, below a file", name) << static_cast<int>(target) << "/";
    QTest::addRow("KiCad, below a file") << static_cast<int>(TargetFormat::KiCad) << "/";
    QTest::addRow("LibrePCB, below a file") << static_cast<int>(TargetFormat::LibrePcb) << "/";
    // A file where the writer makes a folder of its own inside the library.
    QTest::addRow("Allegro, a file at its shapes folder")
        << static_cast<int>(TargetFormat::Allegro) << "shapes";
    QTest::addRow("Allegro, a file at its symbols folder")
        << static_cast<int>(TargetFormat::Allegro) << "symbols";
    QTest::addRow("Horizon, a file at its packages folder")
        << static_cast<int>(TargetFormat::Horizon) << "packages";
    // The obstacle has to be the folder's name exactly as the writer uses it. With another name
    // the file would block nothing, and the test would fail for want of a blocked library.
    QTest::addRow("LibrePCB, a file at its symbols folder")
        << static_cast<int>(TargetFormat::LibrePcb) << "sym";
}

// Every note and refusal a writer gives for the saved parts, and for changed copies of one made
// to provoke them, is shown in English without a Chinese character but those of the parts' own
// names and texts, and in Chinese without an English word but the names, numbers and paths it
// carries and the names of the targets' concepts that the Chinese texts keep. A library that a
// file in the way keeps the writer from writing says why, in the system's words said in the
// language.
void TestExportMessageText::everyWriterTextInTheLanguage()
{
    QFETCH(int, target);
    QFETCH(QString, obstacle);
    QList<LibraryExportItem> parts;
    for (const QString &answer : componentAnswers())
        parts << componentItem(answer);
    QVERIFY(!parts.isEmpty());
    // The changed copies are only for the rows without an obstacle. With one, the rows are about
    // the system's reason, and a part refused for its own oddities would add nothing to that.
    if (obstacle.isEmpty())
        parts << provokingParts(parts.first());
    // Built after the changed copies are added, as those bring Chinese names and texts of their
    // own that the English check below has to allow.
    QString own;
    for (const LibraryExportItem &part : std::as_const(parts))
        own += partText(part) + QLatin1Char('\n');
    const QSet<QString> conceptWords = writerConceptWords();

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The writers run once, before a catalogue is installed here; the same texts are then shown in
    // both languages.
    const WriterTexts written = writerTexts(target, parts, folder.path(), obstacle);
    const QStringList &texts = written.texts;
    // Guards against a test that checks nothing: without an obstacle the parts must provoke at
    // least five different texts, and with one at least one library must have been stopped by it.
    if (obstacle.isEmpty())
        QVERIFY2(texts.size() >= 5, qPrintable(texts.join(QLatin1Char('\n'))));
    else
        QVERIFY2(!written.blocked.isEmpty(), qPrintable(texts.join(QLatin1Char('\n'))));
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh_CN")}) {
        const InstalledCatalogue catalogue(language);
        QVERIFY(catalogue.installed());
        for (const QString &text : texts) {
            const QString shown = exportMessageText(text);
            QStringList other;
            if (language == QLatin1String("en")) {
                // A Chinese word only where the part has it.
                for (const QString &found : chineseCharactersOf(shown)) {
                    // A writer may quote a part's Chinese name in an English sentence. What is not
                    // found in the parts' own texts was left untranslated.
                    if (!own.contains(found))
                        other << found;
                }
            } else {
                // Without the names, numbers and paths the text carries, an English word
                // only where the source text has it (a name of the target's concepts).
                QString words = shown;
                QStringList values = valuesOf(text);
                // The longest go first, as a short value may be part of a longer one. With "Lib"
                // replaced before "/o/Lib", the path would no longer be found and its rest would
                // count as English words.
                std::sort(values.begin(), values.end(),
                          [](const QString &a, const QString &b) { return a.size() > b.size(); });
                // A blank takes the place of a value, so the words on either side of it do not run
                // together into a new one.
                for (const QString &value : std::as_const(values))
                    words.replace(value, QStringLiteral(" "));
                for (const QString &found : englishWordsOf(words)) {
                    // Names of the target's own concepts stay English in the Chinese texts and are
                    // no mistake.
                    if (!conceptWords.contains(found))
                        other << found;
                }
            }
            QVERIFY2(other.isEmpty(), qPrintable(language + QStringLiteral(": ") + shown +
                                                 QStringLiteral(" | ") + other.join(u' ')));
        }
        // Each library the writer did not write says why, in this language.
        const QString reason = language == QLatin1String("en") ? QStringLiteral("Not a directory")
                                                               : QStringLiteral("不是目录");
        // The texts of one library are joined before the search: a writer may give several, and it
        // is enough that one of them names the system's reason. In Chinese the reason must be the
        // translated one, so a frame translated around English words fails here.
        for (const QStringList &failure : written.blocked) {
            QStringList shown;
            for (const QString &text : failure)
                shown << exportMessageText(text);
            QVERIFY2(shown.join(QLatin1Char('\n')).contains(reason),
                     qPrintable(language + QStringLiteral(": ") + shown.join(QLatin1Char('\n'))));
        }
    }
}

CORVANE_TEST_MAIN(TestExportMessageText)

#include "tst_ExportMessageText.moc"
