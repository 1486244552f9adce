<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>BomParser</name>
    <message>
        <source>它的文本中含有无法读取的实体引用 &amp;%1; (文件中没有声明它)，读取时缺了它的文本就不是文件中的文本</source>
        <translation>its text holds a reference to an entity &amp;%1; that cannot be read (the file declares it nowhere): without it, the text would not be the one the file holds</translation>
    </message>
    <message>
        <source>共享字符串 (%1) 无法读取: %2</source>
        <translation>the shared strings (%1) cannot be read: %2</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 无法读取: %3</source>
        <translation>sheet &quot;%1&quot; (%2) cannot be read: %3</translation>
    </message>
    <message>
        <source>共享字符串 (%1) 超过 %2 MiB</source>
        <translation>the shared strings (%1) are larger than %2 MiB</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 超过 %3 MiB</source>
        <translation>sheet &quot;%1&quot; (%2) is larger than %3 MiB</translation>
    </message>
    <message>
        <source>共享字符串 (%1) 第 %2 项无法读取: %3</source>
        <translation>the shared strings (%1) cannot be read at string %2: %3</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 在第一行之前无法读取: %3</source>
        <translation>sheet &quot;%1&quot; (%2) cannot be read before its first row: %3</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 第 %3 行无法读取: %4</source>
        <translation>sheet &quot;%1&quot; (%2) cannot be read at row %3: %4</translation>
    </message>
    <message>
        <source>共享字符串 (%1) 不在文件中</source>
        <translation>the shared strings (%1) are missing from the file</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 不在文件中</source>
        <translation>sheet &quot;%1&quot; (%2) is missing from the file</translation>
    </message>
    <message>
        <source>共享字符串索引 &quot;%1&quot; 不是非负整数</source>
        <translation>its shared-string index &quot;%1&quot; is not a whole number of 0 or more</translation>
    </message>
    <message>
        <source>共享字符串索引 %1 超出共享字符串表 (共 %2 项)</source>
        <translation>its shared-string index %1 is past the end of the shared strings (%2 in all)</translation>
    </message>
    <message>
        <source>它引用共享字符串，但工作簿中没有共享字符串</source>
        <translation>it refers to the shared strings, which the workbook does not have</translation>
    </message>
    <message>
        <source>它是可能给出元器件编号的公式，但文件中没有保存公式的结果；%1</source>
        <translation>it holds a formula that may give a part number, but its result is not stored in the file; %1</translation>
    </message>
    <message>
        <source>它是可能给出元器件编号的公式，而工作簿要求在打开时重新计算，因此文件中保存的结果不可信；%1</source>
        <translation>it holds a formula that may give a part number, and the workbook asks to be recalculated when opened, so the result stored in the file cannot be trusted; %1</translation>
    </message>
    <message>
        <source>它是可能给出元器件编号的公式，而文件中为它保存的结果 &quot;%1&quot; 不是这个公式能给出的值，不可能是它的结果；%2</source>
        <translation>it holds a formula that may give a part number, but the result stored for it, &quot;%1&quot;, is not one this formula can give, so it is not its own; %2</translation>
    </message>
    <message>
        <source>请在电子表格程序中重新计算全部公式后保存该工作簿 (LibreOffice: 数据 ▸ 计算 ▸ 无条件重新计算，即 Data ▸ Calculate ▸ Recalculate Hard)</source>
        <translation>recalculate all formulas in a spreadsheet program, then save the workbook (in LibreOffice: Data ▸ Calculate ▸ Recalculate Hard)</translation>
    </message>
    <message>
        <source>它的值中含有元素 &lt;%1&gt;，而单元格的值只能是文本</source>
        <translation>its value holds an element &lt;%1&gt;, and the value of a cell can only be text</translation>
    </message>
    <message>
        <source>它的文本长于 %1 MiB，远长于任何含有元器件编号的文本</source>
        <translation>its text is longer than %1 MiB, far longer than any text that holds a part number</translation>
    </message>
    <message>
        <source>工作簿各部分解压后合计超过 %1 MiB</source>
        <translation>the parts of the workbook together are larger than %1 MiB unpacked</translation>
    </message>
    <message>
        <source>无法打开文件: %1</source>
        <translation>the file cannot be opened: %1</translation>
    </message>
    <message>
        <source>文件是空的</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>文件不完整: 缺少 ZIP 压缩包末尾的目录，文件被截断或末尾已损坏</source>
        <translation>the file is incomplete: the directory at the end of its ZIP archive is missing, so it was cut off or damaged at its end</translation>
    </message>
    <message>
        <source>它不是 ZIP 压缩包，而 .xlsx 工作簿都是</source>
        <translation>it is not a ZIP archive, which every .xlsx workbook is</translation>
    </message>
    <message>
        <source>它是旧的二进制 Excel 格式 (.xls)，无法读取；请另存为 .xlsx</source>
        <translation>it is in the old binary Excel format (.xls), which is not read; save it as .xlsx</translation>
    </message>
    <message>
        <source>压缩包中没有 %1</source>
        <translation>the archive holds no %1</translation>
    </message>
    <message>
        <source>%1 无法读取: %2</source>
        <translation>%1 cannot be read: %2</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 单元格 %3 无法读取: %4</source>
        <translation>sheet &quot;%1&quot; (%2) cannot be read at cell %3: %4</translation>
    </message>
</context>
<context>
    <name>XlsxDocument</name>
    <message>
        <source>以压缩方法 %1 (%2) 打包，本程序无法解压这种方法</source>
        <translation>packed with compression method %1 (%2), which this program does not unpack</translation>
    </message>
    <message>
        <source>XML 格式不正确 (XML 第 %1 行第 %2 列)</source>
        <translation>the XML is not well-formed (line %1, column %2 of the XML)</translation>
    </message>
    <message>
        <source>其中含有无法读取的实体引用 &amp;%1; (文件中没有声明它)</source>
        <translation>it holds a reference to an entity &amp;%1; that cannot be read (the file declares it nowhere)</translation>
    </message>
    <message>
        <source>其中含有文档类型声明 (DTD)，而工作簿的各部分都不含 DTD</source>
        <translation>it holds a document type declaration (DTD), which no part of a workbook holds</translation>
    </message>
    <message>
        <source>它声明的编码 %1 无法读取</source>
        <translation>the encoding it declares, %1, cannot be read</translation>
    </message>
    <message>
        <source>其中含有不是 %1 编码文本的字节</source>
        <translation>it holds bytes that are no text in its encoding, %1</translation>
    </message>
    <message>
        <source>其 XML 声明无法读取</source>
        <translation>its XML declaration cannot be read</translation>
    </message>
    <message>
        <source>压缩数据损坏 (zip 错误 %1)</source>
        <translation>compressed data damaged (zip error %1)</translation>
    </message>
    <message>
        <source>大于 %1 MiB</source>
        <translation>larger than %1 MiB</translation>
    </message>
    <message>
        <source>其中没有 &lt;workbook&gt; 元素</source>
        <translation>it holds no &lt;workbook&gt; element</translation>
    </message>
    <message>
        <source>文本中含有元素 &lt;%1&gt;</source>
        <translation>its text holds an element &lt;%1&gt;</translation>
    </message>
    <message>
        <source>其中一段 XML (标记、注释或 CDATA 段) 长于 %1 MiB</source>
        <translation>a piece of its XML (a tag, a comment or a CDATA section) is longer than %1 MiB</translation>
    </message>
</context>
<context>
    <name>CacheDirectoryErrors</name>
    <message>
        <source>缓存目录不能为空</source>
        <translation>Cache directory cannot be empty</translation>
    </message>
    <message>
        <source>缓存目录必须使用绝对路径</source>
        <translation>Cache directory must be an absolute path</translation>
    </message>
    <message>
        <source>缓存目录不能包含符号链接路径分量</source>
        <translation>Cache directory cannot contain symbolic-link path components</translation>
    </message>
    <message>
        <source>不能选择文件系统根目录或用户主目录</source>
        <translation>The filesystem root or home directory cannot be selected</translation>
    </message>
    <message>
        <source>缓存路径必须是目录</source>
        <translation>Cache path must be a directory</translation>
    </message>
    <message>
        <source>缓存目录必须为空，或已经包含 Corvane 所有权标记</source>
        <translation>Cache directory must be empty or contain a valid Corvane ownership marker</translation>
    </message>
    <message>
        <source>无法创建缓存目录：%1</source>
        <translation>Unable to create cache directory: %1</translation>
    </message>
    <message>
        <source>缓存目录不是空目录且无法验证所有权：%1</source>
        <translation>Cache directory is non-empty and ownership cannot be verified: %1</translation>
    </message>
    <message>
        <source>无法升级旧缓存元数据：%1</source>
        <translation>Unable to upgrade legacy cache metadata: %1</translation>
    </message>
    <message>
        <source>缓存根目录没有有效所有权标记</source>
        <translation>Cache root has no valid ownership marker</translation>
    </message>
    <message>
        <source>三维模型缓存目录不能是符号链接：%1</source>
        <translation>3D model cache directory cannot be a symbolic link: %1</translation>
    </message>
    <message>
        <source>无法创建三维模型缓存目录：%1</source>
        <translation>Unable to create the 3D model cache directory: %1</translation>
    </message>
    <message>
        <source>三维模型缓存目录不是空目录且无法验证所有权：%1</source>
        <translation>3D model cache directory is non-empty and ownership cannot be verified: %1</translation>
    </message>
    <message>
        <source>无法写入缓存所有权标记：%1</source>
        <translation>Unable to write the cache ownership marker: %1</translation>
    </message>
    <message>
        <source>旧缓存目录包含无法验证归属的数据，源目录已保留：%1</source>
        <translation>The legacy cache contains data with unverifiable ownership; the source directory was preserved: %1</translation>
    </message>
    <message>
        <source>缓存迁移目标没有有效所有权标记：%1</source>
        <translation>The cache migration target has no valid ownership marker: %1</translation>
    </message>
    <message>
        <source>无法创建缓存迁移目标目录：%1</source>
        <translation>Unable to create the cache migration target directory: %1</translation>
    </message>
    <message>
        <source>缓存迁移目标包含未托管目录：%1</source>
        <translation>The cache migration target contains an unmanaged directory: %1</translation>
    </message>
    <message>
        <source>缓存迁移遇到无法验证的组件内容：%1</source>
        <translation>Cache migration found unverifiable component content: %1</translation>
    </message>
    <message>
        <source>缓存迁移目标已存在同名文件：%1</source>
        <translation>The cache migration target already contains a file with the same name: %1</translation>
    </message>
    <message>
        <source>缓存迁移目标已存在同名三维模型：%1</source>
        <translation>The cache migration target already contains a 3D model with the same name: %1</translation>
    </message>
    <message>
        <source>无法创建缓存迁移目录：%1</source>
        <translation>Unable to create the cache migration directory: %1</translation>
    </message>
    <message>
        <source>无法迁移缓存文件：%1</source>
        <translation>Unable to migrate cache file: %1</translation>
    </message>
    <message>
        <source>缓存目录迁移失败，源目录已保留：%1</source>
        <translation>Cache directory migration failed; the source directory was preserved: %1</translation>
    </message>
    <message>
        <source>迁移失败</source>
        <translation>Cache migration failed</translation>
    </message>
    <message>
        <source>缓存迁移失败，源目录已保留：%1</source>
        <translation>Cache migration failed; the source directory was preserved: %1</translation>
    </message>
    <message>
        <source>无法读取旧缓存元数据：%1</source>
        <translation>Unable to read legacy cache metadata: %1</translation>
    </message>
    <message>
        <source>拒绝处理不存在或符号链接条目：%1</source>
        <translation>Refused to move a missing entry or a symbolic link: %1</translation>
    </message>
    <message>
        <source>无法将缓存条目移入系统回收站：%1</source>
        <translation>Unable to move the cache entry to the system trash: %1</translation>
    </message>
    <message>
        <source>回收站操作未移除原路径：%1</source>
        <translation>The move to the trash left the original path in place: %1</translation>
    </message>
    <message>
        <source>缓存目录未切换：%1</source>
        <translation>Cache directory not changed: %1</translation>
    </message>
    <message>
        <source>缓存目录切换失败，请检查日志获取详细原因。</source>
        <translation>Unable to change the cache directory. Check the log for details.</translation>
    </message>
</context>
<context>
    <name>CadDataParser</name>
    <message>
        <source>请求的是 %1，EasyEDA 返回的却是 %2 的数据</source>
        <translation>Asked for %1, but EasyEDA answered with the data of %2</translation>
    </message>
</context>
<context>
    <name>CadResponseParser</name>
    <message>
        <source>元器件不存在（404）</source>
        <translation>Component not found (404)</translation>
    </message>
</context>
<context>
    <name>CacheFileReader</name>
    <message>
        <source>一个 FIFO（命名管道）</source>
        <translation>A FIFO (named pipe)</translation>
    </message>
    <message>
        <source>一个设备文件</source>
        <translation>A device file</translation>
    </message>
    <message>
        <source>一个文件夹</source>
        <translation>A folder</translation>
    </message>
    <message>
        <source>一个套接字</source>
        <translation>A socket</translation>
    </message>
    <message>
        <source>一个符号链接</source>
        <translation>A symbolic link</translation>
    </message>
    <message>
        <source>缓存文件 %1 的位置上是%2，不是普通文件，没有读取它；数据改从网络获取</source>
        <translation>%2 stands where the cache file %1 goes, not a regular file; it was not read, and the data is fetched from the network instead</translation>
    </message>
    <message>
        <source>元件 %1 的缓存文件夹 %2 中有不是缓存写入的内容，该元件无法存入缓存：请移走或删除这个文件夹</source>
        <translation>The cache folder %2 of part %1 holds something the cache did not write, so the part cannot be cached: move that folder away or delete it</translation>
    </message>
    <message>
        <source>元件 %1 的缓存文件夹 %2 中有不是缓存写入的内容，该元件没有从缓存读取，也无法存入缓存：请移走或删除这个文件夹</source>
        <translation>The cache folder %2 of part %1 holds something the cache did not write, so the part was not read from the cache and cannot be cached: move that folder away or delete it</translation>
    </message>
    <message>
        <source>%1。%2</source>
        <translation>%1. %2</translation>
    </message>
</context>
<context>
    <name>CliConverter</name>
    <message>
        <source>开始转换 BOM 表...</source>
        <translation>Starting BOM conversion...</translation>
    </message>
    <message>
        <source>输入文件不存在: %1</source>
        <translation>Input file does not exist: %1</translation>
    </message>
    <message>
        <source>BOM 表第 %1 行的引号没有闭合，其后各行无法分开，未读取任何元器件: %2</source>
        <translation>Line %1 of the BOM opens a quote that is never closed, so the rows after it cannot be told apart; no part number was read: %2</translation>
    </message>
    <message>
        <source>BOM 表第 %1 行的字段以制表符分隔，而 CSV 或文本 BOM 只以逗号分隔字段，未读取任何元器件 (请另存为以逗号分隔的 CSV): %2</source>
        <translation>Line %1 of the BOM separates its fields with tabs, but a CSV or text BOM is read with commas between its fields; no part number was read (save it as comma-separated CSV): %2</translation>
    </message>
    <message>
        <source>BOM 表的工作表 &quot;%1&quot; 超过 %2 个单元格，未读取任何元器件: %3</source>
        <translation>Sheet &quot;%1&quot; of the BOM has more than %2 cells; no part number was read: %3</translation>
    </message>
    <message>
        <source>BOM 表无法完整读取 (%1)，未读取任何元器件: %2</source>
        <translation>The BOM cannot be read whole (%1); no part number was read: %2</translation>
    </message>
    <message>
        <source>BOM 表中没有找到有效的元器件编号: %1</source>
        <translation>No valid component IDs found in BOM file: %1</translation>
    </message>
    <message>
        <source>开始批量转换...</source>
        <translation>Starting batch conversion...</translation>
    </message>
    <message>
        <source>无法打开输入文件: %1</source>
        <translation>Cannot open input file: %1</translation>
    </message>
    <message>
        <source>元器件列表文件为空</source>
        <translation>Component list file is empty</translation>
    </message>
    <message>
        <source>找到 %1 个元器件</source>
        <translation>Found %1 component(s)</translation>
    </message>
    <message>
        <source>预加载完成，开始导出...</source>
        <translation>Preload completed, starting export...</translation>
    </message>
    <message>
        <source>
转换完成: 成功 %1, 失败 %2</source>
        <translation>
Conversion completed: %1 succeeded, %2 failed</translation>
    </message>
    <message>
        <source>转换完成: 成功 %1, 失败 %2</source>
        <translation>Conversion completed: %1 succeeded, %2 failed</translation>
    </message>
    <message>
        <source>预加载完成: 成功 %1, 失败 %2</source>
        <translation>Preload completed: %1 succeeded, %2 failed</translation>
    </message>
    <message>
        <source>警告: %1 的 3D 模型未写入，元器件其余部分已转换: %2</source>
        <translation>Warning: the 3D model of %1 was not written; the rest of the part is converted: %2</translation>
    </message>
    <message>
        <source>导出诊断: %1</source>
        <translation>Export diagnostics: %1</translation>
    </message>
    <message>
        <source>开始转换单个元器件...</source>
        <translation>Starting single component conversion...</translation>
    </message>
    <message>
        <source>未指定元器件编号</source>
        <translation>No component ID specified</translation>
    </message>
    <message>
        <source>元器件编号格式无效: %1</source>
        <translation>Invalid component ID format: %1</translation>
    </message>
    <message>
        <source>元器件编号: %1</source>
        <translation>Component ID: %1</translation>
    </message>
    <message>
        <source>未知的 CLI 模式</source>
        <translation>Unknown CLI mode</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>%1 个元器件转换失败:</source>
        <translation>%1 component(s) failed:</translation>
    </message>
    <message>
        <source>没有写入任何文件</source>
        <translation>Nothing was written</translation>
    </message>
    <message>
        <source>输入文件不是普通文件: %1</source>
        <translation>Input file is not a regular file: %1</translation>
    </message>
    <message>
        <source>输入文件过大: %1 (上限 %2 字节)</source>
        <translation>Input file is too large: %1 (limit %2 bytes)</translation>
    </message>
    <message>
        <source>输入文件第 %1 行过长: %2 (上限 %3 个字符)</source>
        <translation>Line %1 of the input file is too long: %2 (limit %3 characters)</translation>
    </message>
    <message>
        <source>列表文件中有 %1 行不是元器件编号，已跳过:</source>
        <translation>%1 line(s) of the list file are not part numbers and were skipped:</translation>
    </message>
    <message>
        <source>第 %1 行: %2</source>
        <translation>line %1: %2</translation>
    </message>
    <message>
        <source>(另有 %1 行)</source>
        <translation>(%1 more)</translation>
    </message>
    <message>
        <source>%1 行重复的元器件编号只转换一次</source>
        <translation>%1 repeated part number line(s): each part is converted once</translation>
    </message>
    <message>
        <source>
收到 %1，正在停止转换：进行中的提交会先完成或撤销（再次发送可立即结束）</source>
        <translation>
Received %1, stopping the conversion: a commit in progress is finished or undone first (send it again to end at once)</translation>
    </message>
    <message>
        <source>转换已被 %1 中断：库尚未提交，%2 中的库保持原样</source>
        <translation>Conversion interrupted by %1 before its libraries were committed; the libraries in %2 are as they were</translation>
    </message>
    <message>
        <source>转换已被 %1 中断，没有提交任何库</source>
        <translation>The conversion was interrupted by %1; no library was committed</translation>
    </message>
    <message>
        <source>转换已被 %1 中断：进行中的提交已完成，%2 中的库已是新的: %3</source>
        <translation>Conversion interrupted by %1 after its libraries were committed; the libraries in %2 are the new ones: %3</translation>
    </message>
    <message>
        <source>转换已被 %1 中断，中断前已提交的库已完整写入</source>
        <translation>The conversion was interrupted by %1; the libraries it committed before are written whole</translation>
    </message>
    <message>
        <source>BOM 表不是可读取的工作簿 (%1)，未读取任何元器件: %2</source>
        <translation>The BOM is not a readable workbook (%1); no part number was read: %2</translation>
    </message>
    <message>
        <source>输入文件以 UTF-16 字节顺序标记开头，但字节数为奇数，文件不完整: %1</source>
        <translation>Input file starts with a UTF-16 byte order mark but has an odd number of bytes, so it is incomplete: %1</translation>
    </message>
    <message>
        <source>输入文件第 %1 行不是有效的 UTF-16 文本（有不成对的代理项）: %2</source>
        <translation>Line %1 of the input file is not valid UTF-16 text (a surrogate without its pair): %2</translation>
    </message>
    <message>
        <source>符号</source>
        <translation>Symbol</translation>
    </message>
    <message>
        <source>封装</source>
        <translation>Footprint</translation>
    </message>
    <message>
        <source>3D 模型</source>
        <translation>Model3D</translation>
    </message>
    <message>
        <source>预览图</source>
        <translation>PreviewImages</translation>
    </message>
    <message>
        <source>数据手册</source>
        <translation>Datasheet</translation>
    </message>
</context>
<context>
    <name>CommandLineParser</name>
    <message>
        <source>无效的日志级别: %1（有效值: %2）</source>
        <translation>Invalid log level: %1 (valid values: %2)</translation>
    </message>
    <message>
        <source>无效的语言设置: %1（有效值: %2）</source>
        <translation>Invalid language setting: %1 (valid values: %2)</translation>
    </message>
    <message>
        <source>无效的主题设置: %1（有效值: %2）</source>
        <translation>Invalid theme setting: %1 (valid values: %2)</translation>
    </message>
    <message>
        <source>缓存目录不能为空</source>
        <translation>Cache directory cannot be empty</translation>
    </message>
    <message>
        <source>磁盘缓存大小必须是大于 0 的整数（单位: MB）</source>
        <translation>Disk cache size must be an integer greater than 0 (unit: MB)</translation>
    </message>
    <message>
        <source>无效的 3D 模型格式: %1（有效值: %2）</source>
        <translation>Invalid 3D model format: %1 (valid values: %2)</translation>
    </message>
    <message>
        <source>无效的 3D 模型路径模式: %1（有效值: %2）</source>
        <translation>Invalid 3D model path mode: %1 (valid values: %2)</translation>
    </message>
    <message>
        <source>无效的目标格式: %1（有效值: %2）</source>
        <translation>Invalid target format: %1 (valid values: %2)</translation>
    </message>
    <message>
        <source>CLI 模式必须指定输出目录 (-o/--output)</source>
        <translation>CLI mode requires an output directory (-o/--output)</translation>
    </message>
    <message>
        <source>BOM 表转换必须指定输入文件 (-i/--input)</source>
        <translation>BOM conversion requires an input file (-i/--input)</translation>
    </message>
    <message>
        <source>单个元器件转换必须指定 LCSC 编号 (-c/--component)</source>
        <translation>Single component conversion requires an LCSC ID (-c/--component)</translation>
    </message>
    <message>
        <source>批量转换必须指定输入文件 (-i/--input)</source>
        <translation>Batch conversion requires an input file (-i/--input)</translation>
    </message>
    <message>
        <source>Corvane CLI 模式</source>
        <translation>Corvane CLI Mode</translation>
    </message>
    <message>
        <source>用法:</source>
        <translation>Usage:</translation>
    </message>
    <message>
        <source>&lt;子命令&gt; [选项]</source>
        <translation>&lt;subcommand&gt; [options]</translation>
    </message>
    <message>
        <source>子命令:</source>
        <translation>Subcommands:</translation>
    </message>
    <message>
        <source>转换 BOM 表文件</source>
        <translation>Convert BOM file</translation>
    </message>
    <message>
        <source>转换单个元器件（通过 LCSC 编号）</source>
        <translation>Convert single component (by LCSC ID)</translation>
    </message>
    <message>
        <source>批量转换元器件（通过元器件列表文件）</source>
        <translation>Batch convert components (from component list file)</translation>
    </message>
    <message>
        <source>选项:</source>
        <translation>Options:</translation>
    </message>
    <message>
        <source>输出目录路径（必需）</source>
        <translation>Output directory path (required)</translation>
    </message>
    <message>
        <source>导出库名称（默认: Corvane）</source>
        <translation>Export library name (default: Corvane)</translation>
    </message>
    <message>
        <source>导出符号库（默认: true）</source>
        <translation>Export symbol library (default: true)</translation>
    </message>
    <message>
        <source>导出封装库（默认: true）</source>
        <translation>Export footprint library (default: true)</translation>
    </message>
    <message>
        <source>导出 3D 模型</source>
        <translation>Export 3D models</translation>
    </message>
    <message>
        <source>3D 模型格式（wrl/step/both，默认: wrl）</source>
        <translation>3D model format (wrl/step/both, default: wrl)</translation>
    </message>
    <message>
        <source>导出数据手册</source>
        <translation>Export datasheets</translation>
    </message>
    <message>
        <source>导出预览图</source>
        <translation>Export preview images</translation>
    </message>
    <message>
        <source>设置磁盘缓存目录</source>
        <translation>Set disk cache directory</translation>
    </message>
    <message>
        <source>设置磁盘缓存大小限制 (MB)</source>
        <translation>Set disk cache size limit (MB)</translation>
    </message>
    <message>
        <source>显示进度条</source>
        <translation>Show progress bar</translation>
    </message>
    <message>
        <source>安静模式，减少输出</source>
        <translation>Quiet mode, reduce output</translation>
    </message>
    <message>
        <source>启用弱网模式（超时翻倍、增加重试、降低并发）</source>
        <translation>Enable weak-network mode (double timeouts, more retries, lower concurrency)</translation>
    </message>
    <message>
        <source>更新模式（仅导出缺失或已更改的文件）</source>
        <translation>Update mode (export only missing or changed files)</translation>
    </message>
    <message>
        <source>3D 模型路径模式（relative/absolute，默认: relative）</source>
        <translation>3D model path mode (relative/absolute, default: relative)</translation>
    </message>
    <message>
        <source>不覆盖已存在的文件（默认: 覆盖）</source>
        <translation>Do not overwrite existing files (default: overwrite)</translation>
    </message>
    <message>
        <source>符号库描述文本</source>
        <translation>Symbol library description</translation>
    </message>
    <message>
        <source>封装库描述文本</source>
        <translation>Footprint library description</translation>
    </message>
    <message>
        <source>示例:</source>
        <translation>Examples:</translation>
    </message>
    <message>
        <source>转换 BOM 表</source>
        <translation>Convert BOM file</translation>
    </message>
    <message>
        <source>转换单个元器件</source>
        <translation>Convert single component</translation>
    </message>
    <message>
        <source>批量转换</source>
        <translation>Batch convert</translation>
    </message>
    <message>
        <source>选项 %1 只能给出一次（给出了 %2 次）</source>
        <translation>Option %1 can be given only once (it was given %2 times)</translation>
    </message>
    <message>
        <source>无效的补全 Shell: %1（有效值: %2）</source>
        <translation>Invalid completion shell: %1 (valid values: %2)</translation>
    </message>
    <message>
        <source>输出目录不能为空</source>
        <translation>Output directory cannot be empty</translation>
    </message>
    <message>
        <source>一个输入文件：bom 的 BOM 表或 batch 的元器件列表文件</source>
        <translation>One input file: the BOM of bom or the part list of batch</translation>
    </message>
    <message>
        <source>一个 LCSC 元器件编号（component 用）</source>
        <translation>One LCSC part number (for component)</translation>
    </message>
    <message>
        <source>未知选项: %1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>未知选项: %1（是否要写 %2？）</source>
        <translation>Unknown option: %1 (did you mean %2?)</translation>
    </message>
    <message>
        <source>选项 %1 缺少值</source>
        <translation>Option %1 is missing its value</translation>
    </message>
    <message>
        <source>选项 %1 不接受值（给出了 %2）</source>
        <translation>Option %1 takes no value (%2 was given)</translation>
    </message>
    <message>
        <source>选项 %1 要写两个短横线: --%2（单个短横线后的每个字母都是一个短选项）</source>
        <translation>Option %1 needs two dashes: --%2 (after a single dash, every letter is a short option)</translation>
    </message>
    <message>
        <source>未知的命令: %1（要转换元器件，请写 corvane convert %2）</source>
        <translation>Unknown command: %1 (to convert parts, write corvane convert %2)</translation>
    </message>
    <message>
        <source>未知的命令: %1（corvane 只有 convert 一个命令，见 corvane --help）</source>
        <translation>Unknown command: %1 (the only command of corvane is convert, see corvane --help)</translation>
    </message>
    <message>
        <source>多余的参数: %1（-i/--input 只接受一个文件；要转换几个文件中的元器件，请把它们合并成一个文件，或对每个文件分别运行一次）</source>
        <translation>Too many arguments: %1 (-i/--input takes one file; to convert the parts of several files, join them into one file or run once per file)</translation>
    </message>
    <message>
        <source>多余的参数: %1（-c/--component 只接受一个元器件编号；要转换几个元器件，请把编号逐行写入列表文件，再用 convert batch -i &lt;列表文件&gt;）</source>
        <translation>Too many arguments: %1 (-c/--component takes one part number; to convert several parts, write their numbers one per line into a list file and use convert batch -i &lt;list file&gt;)</translation>
    </message>
    <message>
        <source>多余的参数: %1（%2 只接受一个值）</source>
        <translation>Too many arguments: %1 (%2 takes one value)</translation>
    </message>
    <message>
        <source>多余的参数: %1（convert %2 不接受其他参数）</source>
        <translation>Too many arguments: %1 (convert %2 takes no other arguments)</translation>
    </message>
    <message>
        <source>选项 -c/--component 不能用于 convert %1（convert %1 从 -i/--input 给出的文件读取元器件编号；转换单个元器件请用 convert component -c）</source>
        <translation>Option -c/--component cannot be used with convert %1 (convert %1 reads the part numbers from the file given with -i/--input; to convert one part, use convert component -c)</translation>
    </message>
    <message>
        <source>选项 -i/--input 不能用于 convert component（convert component 只转换 -c/--component 给出的元器件；转换文件中的元器件请用 convert batch -i 或 convert bom -i）</source>
        <translation>Option -i/--input cannot be used with convert component (convert component converts the one part given with -c/--component; to convert the parts of a file, use convert batch -i or convert bom -i)</translation>
    </message>
    <message>
        <source>选项 %1 不能用于 convert %2</source>
        <translation>Option %1 cannot be used with convert %2</translation>
    </message>
    <message>
        <source>选项 %1 只用于 convert（要转换元器件，请写 corvane convert &lt;子命令&gt;）</source>
        <translation>Option %1 is used only by convert (to convert parts, write corvane convert &lt;subcommand&gt;)</translation>
    </message>
    <message>
        <source>选项 %1 不能与 %2 一起使用</source>
        <translation>Option %1 cannot be used together with %2</translation>
    </message>
    <message>
        <source>日志文件路径不能为空</source>
        <translation>Log file path cannot be empty</translation>
    </message>
    <message>
        <source>配置文件路径不能为空</source>
        <translation>Configuration file path cannot be empty</translation>
    </message>
    <message>
        <source>输入文件路径不能为空</source>
        <translation>Input file path cannot be empty</translation>
    </message>
    <message>
        <source>库名称不能为空</source>
        <translation>Library name cannot be empty</translation>
    </message>
    <message>
        <source>库名称 %1 中有不可见的控制字符或格式字符 (%2)，不能用作文件名</source>
        <translation>Library name %1 holds invisible control or format characters (%2), which cannot be part of a file name</translation>
    </message>
    <message>
        <source>选项 %1 的值 %2 中有不是 UTF-8 文本的字节，无法按原样使用（请改用 UTF-8 编码的名称）</source>
        <translation>The value %2 of option %1 holds bytes that are not UTF-8 text and cannot be used as given (use a name encoded in UTF-8)</translation>
    </message>
    <message>
        <source>参数 %1 中有不是 UTF-8 文本的字节，无法按原样使用</source>
        <translation>Argument %1 holds bytes that are not UTF-8 text and cannot be used as given</translation>
    </message>
    <message>
        <source>启用调试模式（显示详细日志和控制台窗口）</source>
        <translation>Enable debug mode (detailed log and console window)</translation>
    </message>
    <message>
        <source>设置日志级别 (trace/debug/info/warn/error/fatal)</source>
        <translation>Set the log level (trace/debug/info/warn/error/fatal)</translation>
    </message>
    <message>
        <source>指定日志文件路径</source>
        <translation>Log file path</translation>
    </message>
    <message>
        <source>指定配置文件路径</source>
        <translation>Configuration file path</translation>
    </message>
    <message>
        <source>设置界面语言 (zh_CN/en)</source>
        <translation>Set the interface language (zh_CN/en)</translation>
    </message>
    <message>
        <source>设置界面主题 (dark/light，只用于窗口)</source>
        <translation>Set the interface theme (dark/light, window only)</translation>
    </message>
    <message>
        <source>便携模式（配置文件保存在程序目录）</source>
        <translation>Portable mode (configuration kept in the program folder)</translation>
    </message>
    <message>
        <source>启用同步控制台日志输出（确保彩色日志显示，方便调试）</source>
        <translation>Write console log lines synchronously (keeps colored log lines, for debugging)</translation>
    </message>
    <message>
        <source>输入文件路径 (convert bom 的 BOM 表或 convert batch 的元器件列表文件，一个)</source>
        <translation>Input file path (the BOM of convert bom or the part list file of convert batch, one)</translation>
    </message>
    <message>
        <source>输出目录路径</source>
        <translation>Output directory path</translation>
    </message>
    <message>
        <source>导出库名称</source>
        <translation>Library name</translation>
    </message>
    <message>
        <source>LCSC 元器件编号 (convert component，一个)</source>
        <translation>LCSC part number (convert component, one)</translation>
    </message>
    <message>
        <source>导出符号库 (默认: true)</source>
        <translation>Export the symbol library (default: true)</translation>
    </message>
    <message>
        <source>导出封装库 (默认: true)</source>
        <translation>Export the footprint library (default: true)</translation>
    </message>
    <message>
        <source>3D 模型格式 (wrl/step/both，默认: wrl)</source>
        <translation>3D model format (wrl/step/both, default: wrl)</translation>
    </message>
    <message>
        <source>启用弱网模式（超时翻倍、增加重试次数、降低并发）</source>
        <translation>Weak network mode (doubled time-outs, more retries, fewer parallel requests)</translation>
    </message>
    <message>
        <source>3D 模型路径模式 (relative/absolute，默认: relative)</source>
        <translation>3D model path mode (relative/absolute, default: relative)</translation>
    </message>
    <message>
        <source>目标 EDA 格式 (kicad/altium/xpedition/allegro/pads/eagle/pcad/cadstar/orcad/librepcb/horizon，默认: kicad)</source>
        <translation>Target EDA format (kicad/altium/xpedition/allegro/pads/eagle/pcad/cadstar/orcad/librepcb/horizon, default: kicad)</translation>
    </message>
    <message>
        <source>生成 Shell 补全脚本 (bash/zsh/fish)</source>
        <translation>Generate a shell completion script (bash/zsh/fish)</translation>
    </message>
    <message>
        <source>内部选项：输出动态补全数据</source>
        <translation>Internal option: print dynamic completion data</translation>
    </message>
    <message>
        <source>显示此帮助</source>
        <translation>Show this help</translation>
    </message>
    <message>
        <source>显示版本信息</source>
        <translation>Show version information</translation>
    </message>
    <message>
        <source>转换元器件: convert bom -i &lt;BOM 表&gt;、convert component -c &lt;编号&gt; 或 convert batch -i &lt;列表文件&gt;，各带 -o &lt;输出目录&gt;（用法见 corvane convert）</source>
        <translation>Convert parts: convert bom -i &lt;BOM&gt;, convert component -c &lt;number&gt; or convert batch -i &lt;list file&gt;, each with -o &lt;output directory&gt; (usage: corvane convert)</translation>
    </message>
    <message>
        <source>用法: %1 [选项] %2</source>
        <translation>Usage: %1 [options] %2</translation>
    </message>
    <message>
        <source>参数:</source>
        <translation>Arguments:</translation>
    </message>
</context>
<context>
    <name>ComponentService</name>
    <message>
        <source>缓存中 %1 的 CAD 数据属于另一个元器件 %2，未使用；重新获取失败: %3</source>
        <translation>The cached CAD data of %1 belongs to another part, %2, and was not used; fetching it again failed: %3</translation>
    </message>
    <message>
        <source>获取超时（批量任务 %1 秒内未完成）</source>
        <translation>Timed out (the batch did not finish within %1 s)</translation>
    </message>
    <message>
        <source>已有批量获取正在进行，本次批量请求未执行</source>
        <translation>Another batch fetch is in progress; this batch was not run</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 它不是普通文件</source>
        <translation>BOM file not imported: it is not a regular file</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 文件大于 %1 MiB</source>
        <translation>BOM file not imported: it is larger than %1 MiB</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 无法读取 (%1)</source>
        <translation>BOM file not imported: it cannot be read (%1)</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 第 %1 行长于 %2 个字符</source>
        <translation>BOM file not imported: line %1 is longer than %2 characters</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 第 %1 行的引号没有闭合，其后各行无法分开</source>
        <translation>BOM file not imported: line %1 opens a quote that is never closed, so the rows after it cannot be told apart</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 第 %1 行的字段以制表符分隔，而 CSV 或文本 BOM 只以逗号分隔字段；请另存为以逗号分隔的 CSV</source>
        <translation>BOM file not imported: line %1 separates its fields with tabs, but a CSV or text BOM is read with commas between its fields; save it as comma-separated CSV</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 工作表 &quot;%1&quot; 超过 %2 个单元格</source>
        <translation>BOM file not imported: sheet &quot;%1&quot; has more than %2 cells</translation>
    </message>
    <message>
        <source>BOM 文件未导入: %1</source>
        <translation>BOM file not imported: %1</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 它不是可读取的工作簿 (%1)</source>
        <translation>BOM file not imported: it is not a readable workbook (%1)</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 它以 UTF-16 字节顺序标记开头，但字节数为奇数（文件不完整）</source>
        <translation>BOM file not imported: it starts with a UTF-16 byte order mark but has an odd number of bytes (the file is incomplete)</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 第 %1 行不是有效的 UTF-16 文本（有不成对的代理项）</source>
        <translation>BOM file not imported: line %1 is not valid UTF-16 text (a surrogate without its pair)</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>当前文件夹的路径中有不是 UTF-8 文本的字节，无法按原样使用: %1（请在路径为 UTF-8 文本的文件夹中运行）</source>
        <translation>The path of the current folder holds bytes that are not UTF-8 text and cannot be used as it is: %1 (run from a folder whose path is UTF-8 text)</translation>
    </message>
    <message>
        <source>%1 的路径中有不是 UTF-8 文本的字节，无法按原样使用: %2（配置、缓存、日志和备份无法放在那里）</source>
        <translation>The path in %1 holds bytes that are not UTF-8 text and cannot be used as it is: %2 (the configuration, cache, log and backups cannot be kept there)</translation>
    </message>
    <message>
        <source>找不到主文件夹: HOME 未设置、为空、是相对路径或文件系统根目录，系统帐户数据库中也没有本帐户现有的主文件夹（请将 HOME 设置为您的主文件夹的绝对路径，配置、缓存、日志和备份都放在那里）</source>
        <translation>No home folder found: HOME is unset, empty, a relative path or the root of the file system, and the system's account database names no existing home folder for this account either (set HOME to the absolute path of your home folder, where the configuration, cache, log and backups are kept)</translation>
    </message>
    <message>
        <source>Corvane - LCSC/EasyEDA 元件 EDA 库转换工具</source>
        <translation>Corvane - LCSC/EasyEDA component to EDA library converter</translation>
    </message>
    <message>
        <source>错误: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>错误: 参数值无效</source>
        <translation>Error: Invalid parameter values</translation>
    </message>
    <message>
        <source>错误: 无效的 convert 子命令</source>
        <translation>Error: Invalid convert subcommand</translation>
    </message>
    <message>
        <source>有效的子命令: bom, component, batch</source>
        <translation>Valid subcommands: bom, component, batch</translation>
    </message>
    <message>
        <source>无法使用缓存目录 %1: %2</source>
        <translation>Cannot use the cache folder %1: %2</translation>
    </message>
    <message>
        <source>无法打开日志文件 %1: %2</source>
        <translation>Cannot open log file %1: %2</translation>
    </message>
    <message>
        <source>不在日志文件可以写入的文件夹之下（%1）</source>
        <translation>not below the folders a log file may be written to (%1)</translation>
    </message>
    <message>
        <source>一个套接字</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>一个没有程序读取的 FIFO（命名管道）</source>
        <translation>a FIFO (named pipe) that no program reads</translation>
    </message>
    <message>
        <source>不在日志文件可以写入的文件夹之下</source>
        <translation>not below the folders a log file may be written to</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1</source>
        <translation>cannot create the folder %1</translation>
    </message>
    <message>
        <source>配置文件不是普通文件: %1</source>
        <translation>Configuration file is not a regular file: %1</translation>
    </message>
    <message>
        <source>配置文件过大: %1 (上限 %2 字节)</source>
        <translation>Configuration file is too large: %1 (limit %2 bytes)</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>退出确认</source>
        <translation>Exit Confirmation</translation>
    </message>
    <message>
        <source>转换正在进行中。退出将取消当前转换，已导出的文件会保留。确定要退出吗？</source>
        <translation>Conversion is in progress. Exiting will cancel the current conversion, but exported files will be preserved. Are you sure you want to exit?</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DescriptionEditDialog</name>
    <message>
        <source>元器件描述</source>
        <translation>Component Description</translation>
    </message>
    <message>
        <source>编辑当前元器件导出到符号和封装中的描述。</source>
        <translation>Edit the description exported to symbol and footprint for this component.</translation>
    </message>
    <message>
        <source>留空则不导出描述</source>
        <translation>Leave empty to skip description export</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>ExitDialog</name>
    <message>
        <source>关闭程序</source>
        <translation>Close Program</translation>
    </message>
    <message>
        <source>您可以选择最小化到系统托盘以保持后台运行，或者完全退出程序。</source>
        <translation>You can choose to minimize to the system tray to keep running in the background, or completely exit the program.</translation>
    </message>
    <message>
        <source>最小化到托盘</source>
        <translation>Minimize to Tray</translation>
    </message>
    <message>
        <source>您可以选择最小化窗口以保持后台运行，或者完全退出程序。</source>
        <translation>You can minimize the window to keep the program running in the background, or exit it completely.</translation>
    </message>
    <message>
        <source>最小化窗口</source>
        <translation>Minimize Window</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Exit Program</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>记住我的选择</source>
        <translation>Remember my choice</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>正在检查更新</source>
        <translation>Checking for updates</translation>
    </message>
    <message>
        <source>更新检查失败</source>
        <translation>Update check failed</translation>
    </message>
    <message>
        <source>发现新版本 %1</source>
        <translation>New version %1 found</translation>
    </message>
    <message>
        <source>正在从 GitHub 获取最新发布信息...</source>
        <translation>Fetching the latest release information from GitHub...</translation>
    </message>
    <message>
        <source>更新检查失败，可稍后重试。</source>
        <translation>Update check failed. Please try again later.</translation>
    </message>
    <message>
        <source>当前版本 %1，最新发布：%2</source>
        <translation>Current version %1, latest release: %2</translation>
    </message>
    <message>
        <source>当前版本 %1，可前往 GitHub 查看发布说明。</source>
        <translation>Current version %1, please visit GitHub to view release notes.</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>打开 Release 页面</source>
        <translation>Open Release Page</translation>
    </message>
    <message>
        <source>稍后提醒</source>
        <translation>Remind Later</translation>
    </message>
    <message>
        <source>忽略此版本</source>
        <translation>Ignore This Version</translation>
    </message>
    <message>
        <source>版本更新</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>当前版本 %1</source>
        <translation>Current version %1</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>已是最新版本</source>
        <translation>Already up to date</translation>
    </message>
    <message>
        <source>已忽略当前版本</source>
        <translation>Current version ignored</translation>
    </message>
    <message>
        <source>尚未检查</source>
        <translation>Not checked yet</translation>
    </message>
    <message>
        <source>GitHub 暂时限制了更新检查，请稍后重试。</source>
        <translation>GitHub temporarily limited update checks. Please try again later.</translation>
    </message>
    <message>
        <source>更新检查失败，请稍后重试。</source>
        <translation>Update check failed. Please try again later.</translation>
    </message>
    <message>
        <source>启动时自动检查</source>
        <translation>Check Automatically at Startup</translation>
    </message>
    <message>
        <source>缓存目录无法使用</source>
        <translation>Cache Directory Unavailable</translation>
    </message>
    <message>
        <source>所选目录未切换，当前缓存目录保持不变。</source>
        <translation>The selected directory was not applied. The current cache directory remains active.</translation>
    </message>
    <message>
        <source>选择路径</source>
        <translation>Selected Path</translation>
    </message>
    <message>
        <source>拒绝原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>可选目录条件</source>
        <translation>Allowed Directory Conditions</translation>
    </message>
    <message>
        <source>空目录（应用会创建并写入所有权标记）；已包含 Corvane 所有权标记的目录；或可安全接管的旧缓存目录。主目录本身、文件系统根目录、包含符号链接的路径，以及非空且无法证明归属的目录不会被接受。</source>
        <translation>An empty directory (the app creates it and writes an ownership marker), a directory with a valid Corvane ownership marker, or a recognizable legacy cache directory that can be safely adopted. The home directory itself, filesystem roots, paths containing symbolic links, and non-empty directories without verifiable ownership are not accepted.</translation>
    </message>
    <message>
        <source>重新选择</source>
        <translation>Choose Again</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>元器件列表</source>
        <translation>Component List</translation>
    </message>
    <message>
        <source>共 %1 个元器件</source>
        <translation>Total %1 Components</translation>
    </message>
    <message>
        <source>搜索元器件...</source>
        <translation>Search Components...</translation>
    </message>
    <message>
        <source>重试所有</source>
        <translation>Retry All</translation>
    </message>
    <message>
        <source>复制所有编号</source>
        <translation>Copy All IDs</translation>
    </message>
    <message>
        <source>已复制所有编号</source>
        <translation>All IDs Copied</translation>
    </message>
    <message>
        <source>清空列表</source>
        <translation>Clear List</translation>
    </message>
    <message>
        <source>添加元器件</source>
        <translation>Add Component</translation>
    </message>
    <message>
        <source>输入LCSC元件编号 (例如: C2040)</source>
        <translation>Enter LCSC Component ID (e.g., C2040)</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>导入BOM文件</source>
        <translation>Import BOM File</translation>
    </message>
    <message>
        <source>选择BOM文件</source>
        <translation>Select BOM File</translation>
    </message>
    <message>
        <source>未选择文件</source>
        <translation>No File Selected</translation>
    </message>
    <message>
        <source>客户端弱网络适配</source>
        <translation>Client Weak Network Adaptation</translation>
    </message>
    <message>
        <source>仅影响本机网络请求策略，不代表服务器限流；开启后会使用更保守的并发、超时和重试配置</source>
        <translation>Only affects local network request policy, does not represent server rate limiting; when enabled, more conservative concurrency, timeout, and retry settings will be used</translation>
    </message>
    <message>
        <source>导入 BOM 前可先开启，验证和预览图加载也会使用该策略</source>
        <translation>Can be enabled before importing BOM, verification and preview image loading will also use this policy</translation>
    </message>
    <message>
        <source>将嘉立创EDA元器件转换为%1格式</source>
        <translation>Convert LCSC EDA Components to %1 Format</translation>
    </message>
    <message>
        <source>选择 BOM 文件</source>
        <translation>Select BOM File</translation>
    </message>
    <message>
        <source>选择输出目录</source>
        <translation>Select Output Directory</translation>
    </message>
    <message>
        <source>选择缓存目录</source>
        <translation>Select Cache Directory</translation>
    </message>
    <message>
        <source>元器件添加方式</source>
        <translation>Component Input Method</translation>
    </message>
    <message>
        <source>手动添加元器件</source>
        <translation>Add Component Manually</translation>
    </message>
    <message>
        <source>通过BOM表导入元器件</source>
        <translation>Import Components from BOM</translation>
    </message>
    <message>
        <source>点击选择 BOM 文件</source>
        <translation>Click to Select BOM File</translation>
    </message>
    <message>
        <source>文件已就绪</source>
        <translation>File Ready</translation>
    </message>
    <message>
        <source>支持格式: .xlsx, .csv, .txt</source>
        <translation>Supported formats: .xlsx, .csv, .txt</translation>
    </message>
    <message>
        <source>正在转换...</source>
        <translation>Exporting...</translation>
    </message>
    <message>
        <source>转换完成</source>
        <translation>Conversion Complete</translation>
    </message>
    <message>
        <source>打开目录</source>
        <translation>Open Directory</translation>
    </message>
    <message>
        <source>停止中</source>
        <translation>Stopping</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>元器件已在列表中：%1</source>
        <translation>Component already in the list: %1</translation>
    </message>
    <message>
        <source>无效的LCSC元件编号：%1</source>
        <translation>Invalid LCSC component ID: %1</translation>
    </message>
    <message>
        <source>剪贴板中没有元器件编号</source>
        <translation>No component IDs in the clipboard</translation>
    </message>
    <message>
        <source>已添加 %1 个，跳过 %2 个</source>
        <translation>Added %1, skipped %2</translation>
    </message>
    <message>
        <source>打开导出目录失败，请检查导出路径是否存在。</source>
        <translation>Failed to open the export folder. Please check that the export path exists.</translation>
    </message>
    <message>
        <source>符号 Import Package</source>
        <translation>Symbol Import Package</translation>
    </message>
    <message>
        <source>将符号和引脚语义写入 Allegro Import Package</source>
        <translation>Write symbol and pin semantics to the Allegro Import Package</translation>
    </message>
    <message>
        <source>封装 Import Package</source>
        <translation>Footprint Import Package</translation>
    </message>
    <message>
        <source>生成 Allegro 封装导入包，不直接生成 .dra/.psm/.pad</source>
        <translation>Generate an Allegro footprint package without writing .dra/.psm/.pad directly</translation>
    </message>
    <message>
        <source>3D模型 (STEP)</source>
        <translation>3D Model (STEP)</translation>
    </message>
    <message>
        <source>将 STEP 数据和坐标变换写入 Allegro Import Package</source>
        <translation>Write STEP data and coordinate transforms to the Allegro Import Package</translation>
    </message>
    <message>
        <source>Allegro 导出说明：
- Import Package 包含规范化 Symbol、Footprint、Pin-Pad 关联和 STEP 数据
- 不生成原生 Allegro Symbol、OLB、.dra/.psm/.pad
- 需要在 Cadence Allegro 环境中继续生成目标库
- 不支持更新和重试模式
- Place Bound 缺失时会在诊断中说明回退策略</source>
        <translation>Allegro export notes:
- The Import Package contains normalized Symbol, Footprint, Pin-Pad mapping and STEP data
- It does not generate native Allegro Symbol, OLB, .dra/.psm/.pad files
- Continue library generation in a Cadence Allegro environment
- Update and retry modes are not supported
- Place Bound fallback is reported in diagnostics</translation>
    </message>
    <message>
        <source>符号库 (.SchLib)</source>
        <translation>Symbol Library (.SchLib)</translation>
    </message>
    <message>
        <source>导出 Altium .SchLib 符号库文件</source>
        <translation>Export an Altium .SchLib symbol library</translation>
    </message>
    <message>
        <source>封装库 (.PcbLib)</source>
        <translation>Footprint Library (.PcbLib)</translation>
    </message>
    <message>
        <source>导出 Altium .PcbLib 封装库文件</source>
        <translation>Export an Altium .PcbLib footprint library</translation>
    </message>
    <message>
        <source>导出 STEP 格式 3D 模型</source>
        <translation>Export STEP 3D models</translation>
    </message>
    <message>
        <source>Altium 导出说明：
- 符号库导出为 .SchLib 格式
- 封装库导出为 .PcbLib 格式
- 3D 模型以 STEP 格式嵌入封装
- 生成的文件可直接在 Altium Designer 中打开</source>
        <translation>Altium export notes:
- Symbols are exported as .SchLib files
- Footprints are exported as .PcbLib files
- STEP 3D models are embedded in footprints
- Generated files can be opened directly in Altium Designer</translation>
    </message>
    <message>
        <source>打开导出目录</source>
        <translation>Open Export Directory</translation>
    </message>
    <message>
        <source>重试失败项</source>
        <translation>Retry Failed Items</translation>
    </message>
    <message>
        <source>不支持重试，请重新导出</source>
        <translation>Retry is not supported. Please export again.</translation>
    </message>
    <message>
        <source>开始转换</source>
        <translation>Start Export</translation>
    </message>
    <message>
        <source>正在停止...</source>
        <translation>Stopping...</translation>
    </message>
    <message>
        <source>停止转换</source>
        <translation>Stop Export</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>转换进度</source>
        <translation>Export Progress</translation>
    </message>
    <message>
        <source>数据抓取</source>
        <translation>Data Fetch</translation>
    </message>
    <message>
        <source>数据处理</source>
        <translation>Data Processing</translation>
    </message>
    <message>
        <source>文件写入</source>
        <translation>File Writing</translation>
    </message>
    <message>
        <source>转换结果</source>
        <translation>Export Results</translation>
    </message>
    <message>
        <source>导出设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>基础配置</source>
        <translation>Basic Configuration</translation>
    </message>
    <message>
        <source>输出路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>LibrePCB：项目根目录或 project/library 可自动安装；普通目录需将生成的 .lplib 复制到 Workspace/data/libraries/local/。</source>
        <translation>LibrePCB: a project root or project/library installs automatically; an ordinary directory requires copying the generated .lplib directory to Workspace/data/libraries/local/.</translation>
    </message>
    <message>
        <source>库名称</source>
        <translation>Library Name</translation>
    </message>
    <message>
        <source>输入库名称</source>
        <translation>Library Name</translation>
    </message>
    <message>
        <source>缓存配置</source>
        <translation>Cache Settings</translation>
    </message>
    <message>
        <source>缓存目录</source>
        <translation>Cache Directory</translation>
    </message>
    <message>
        <source>默认缓存目录</source>
        <translation>Default Cache Directory</translation>
    </message>
    <message>
        <source>磁盘缓存上限 (MB)</source>
        <translation>Disk Cache Limit (MB)</translation>
    </message>
    <message>
        <source> 设置</source>
        <translation> Settings</translation>
    </message>
    <message>
        <source>导出选项</source>
        <translation>Export Options</translation>
    </message>
    <message>
        <source>通用选项</source>
        <translation>General Options</translation>
    </message>
    <message>
        <source>预览图</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>导出元件预览图</source>
        <translation>Export Previews</translation>
    </message>
    <message>
        <source>数据手册</source>
        <translation>Datasheet</translation>
    </message>
    <message>
        <source>导出元件数据手册</source>
        <translation>Export Datasheets</translation>
    </message>
    <message>
        <source>导出模式</source>
        <translation>Export Mode</translation>
    </message>
    <message>
        <source>追加模式（不支持）</source>
        <translation>Append (N/A)</translation>
    </message>
    <message>
        <source>追加模式</source>
        <translation>Append Mode</translation>
    </message>
    <message>
        <source>更新模式</source>
        <translation>Update Mode</translation>
    </message>
    <message>
        <source>完整覆盖</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>覆盖模式</source>
        <translation>Overwrite Mode</translation>
    </message>
    <message>
        <source>当前目标仅支持覆盖模式；追加和更新不可用</source>
        <translation>The selected target supports full replacement only; append and update are unavailable</translation>
    </message>
    <message>
        <source>追加：保留已有库内容，只加入新的元器件；已有同名内容不会被覆盖</source>
        <translation>Keep existing items; add new ones. Same-name items stay unchanged.</translation>
    </message>
    <message>
        <source>更新：在已有库基础上处理缺失或变化内容，并保留未参与本次导出的内容</source>
        <translation>Update missing or changed items; keep other existing content.</translation>
    </message>
    <message>
        <source>覆盖：重新生成完整库并替换已有输出，请确认输出路径中的旧库可以被替换</source>
        <translation>Rebuild the library and replace the existing output.</translation>
    </message>
    <message>
        <source>正在导出中...</source>
        <translation>Exporting...</translation>
    </message>
    <message>
        <source>请先添加元器件</source>
        <translation>Please add components first</translation>
    </message>
    <message>
        <source>请至少选择一种导出类型</source>
        <translation>Please select at least one export type</translation>
    </message>
    <message>
        <source>将处理 %1 个已验证的 Corvane 缓存条目，并移入系统回收站。未知文件、目录和无法验证的内容会保留；如果回收站不可用，原数据不会被删除。是否继续？</source>
        <translation>Move %1 verified Corvane cache entries to the system trash. Unknown files, directories, and unverifiable content will be preserved; if the trash is unavailable, the original data will not be deleted. Continue?</translation>
    </message>
    <message>
        <source>导出统计</source>
        <translation>Export Statistics</translation>
    </message>
    <message>
        <source>确认清空缓存</source>
        <translation>Confirm Clear Cache</translation>
    </message>
    <message>
        <source>移入回收站</source>
        <translation>Move to Trash</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>基本统计</source>
        <translation>Basic Statistics</translation>
    </message>
    <message>
        <source>总数</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>成功率</source>
        <translation>Success Rate</translation>
    </message>
    <message>
        <source>抓取进度</source>
        <translation>Fetch Progress</translation>
    </message>
    <message>
        <source>处理进度</source>
        <translation>Processing Progress</translation>
    </message>
    <message>
        <source>写入进度</source>
        <translation>Write Progress</translation>
    </message>
    <message>
        <source>导出详情</source>
        <translation>Export Details</translation>
    </message>
    <message>
        <source>符号</source>
        <translation>Symbols</translation>
    </message>
    <message>
        <source>封装</source>
        <translation>Footprints</translation>
    </message>
    <message>
        <source>3D模型</source>
        <translation>3D</translation>
    </message>
    <message>
        <source>手册</source>
        <translation>Datasheet</translation>
    </message>
    <message>
        <source>打开输出目录</source>
        <translation>Open Output Directory</translation>
    </message>
    <message>
        <source>清空缓存</source>
        <translation>Clear Cache</translation>
    </message>
    <message>
        <source>打开缓存目录</source>
        <translation>Open Cache Directory</translation>
    </message>
    <message>
        <source>符号库</source>
        <translation>Symbols</translation>
    </message>
    <message>
        <source>导出 .kicad_sym 符号库文件</source>
        <translation>Export a .kicad_sym symbol library</translation>
    </message>
    <message>
        <source>封装库</source>
        <translation>Footprints</translation>
    </message>
    <message>
        <source>导出 .kicad_mod 封装库文件</source>
        <translation>Export a .kicad_mod footprint library</translation>
    </message>
    <message>
        <source>导出 WRL/STEP 3D 模型文件</source>
        <translation>Export WRL/STEP 3D model files</translation>
    </message>
    <message>
        <source>相对</source>
        <translation>Relative</translation>
    </message>
    <message>
        <source>绝对</source>
        <translation>Absolute</translation>
    </message>
    <message>
        <source>符号库描述</source>
        <translation>Symbol Library Description</translation>
    </message>
    <message>
        <source>输入符号库描述</source>
        <translation>Enter Symbol Library Description</translation>
    </message>
    <message>
        <source>封装库描述</source>
        <translation>Footprint Library Description</translation>
    </message>
    <message>
        <source>输入封装库描述</source>
        <translation>Enter Footprint Library Description</translation>
    </message>
    <message>
        <source>PADS PCB Decal 封装</source>
        <translation>PADS PCB Decal Footprint</translation>
    </message>
    <message>
        <source>生成 PADS Parts Library ASCII .d 封装文件</source>
        <translation>Generate a PADS Parts Library ASCII .d footprint file</translation>
    </message>
    <message>
        <source>PADS 导出说明：
- 符号输出为 ASCII Schematic Decal（.c）和 Part Type（.p）
- 封装输出为 ASCII PCB Decal（.d）
- 3D 模型由独立阶段输出，不写入原生关联
- 不支持更新、追加和重试模式
- 无法无损表达的图元会在导出诊断中报告错误</source>
        <translation>PADS export notes:
- Symbols are written as ASCII Schematic Decals (.c) and Part Types (.p)
- Footprints are written as ASCII PCB Decals (.d)
- 3D models are emitted by the independent stage without native associations
- Update, append, and retry modes are not supported
- Geometry that cannot be represented losslessly is reported in export diagnostics</translation>
    </message>
    <message>
        <source>导出中</source>
        <translation>Exporting</translation>
    </message>
    <message>
        <source>重试失败</source>
        <translation>Retry Failed</translation>
    </message>
    <message>
        <source>开始导出</source>
        <translation>Start Export</translation>
    </message>
    <message>
        <source>展开设置</source>
        <translation>Expand Settings</translation>
    </message>
    <message>
        <source>收起设置</source>
        <translation>Collapse Settings</translation>
    </message>
    <message>
        <source>输出配置</source>
        <translation>Output Configuration</translation>
    </message>
    <message>
        <source>选择目录...</source>
        <translation>Select Directory...</translation>
    </message>
    <message>
        <source>LibrePCB：选择项目根目录或项目的 library 目录可自动安装到项目和 Workspace 本地库；选择普通目录时，将生成 .lplib 目录，需手动复制到 Workspace/data/libraries/local/。</source>
        <translation>LibrePCB: selecting a project root or its library directory installs the library into the project and the local Workspace library; selecting an ordinary directory creates a .lplib directory that must be copied to Workspace/data/libraries/local/.</translation>
    </message>
    <message>
        <source>导出内容</source>
        <translation>Export Content</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 只保存符号和封装名称关联，PCB 封装几何需要单独导出</source>
        <translation>OrCAD Capture XML stores symbols and footprint-name associations only; PCB geometry must be exported separately</translation>
    </message>
    <message>
        <source>3D 模型</source>
        <translation>3D Model</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>Xpedition 导出说明：
- 符号库导出为 _Symbols.zip
- 封装库导出为 _Footprints.zip
- 三维模型由独立阶段输出为 WRL/STEP 文件，不写入原生关联
- 当前仅支持覆盖导出，不支持追加、更新或重试
- 当前支持基础引脚、矩形、折线、圆形和圆弧图元</source>
        <translation>Xpedition export:
- Symbols are written to _Symbols.zip
- Footprints are written to _Footprints.zip
- 3D models are emitted as standalone WRL/STEP files without native associations
- Only replacement export is supported; append, update, and retry are rejected
- Basic pins, rectangles, polylines, circles, and arcs are supported</translation>
    </message>
    <message>
        <source>LibrePCB 导出说明：
- 原生库只支持完整覆盖导出
- 不支持追加、更新或失败重试
- 符号必须是单部件，缺失或重复引脚编号会拒绝导出
- 不可表达的焊盘和图元会产生诊断或拒绝导出
- 三维模型使用 IR 中的 STEP 数据，WRL 选项不可用</source>
        <translation>LibrePCB export notes:
- Native libraries support full replacement export only
- Append, update, and retry are not supported
- Symbols must have a single part; missing or duplicate pin numbers are rejected
- Unrepresentable pads and graphics produce diagnostics or reject the export
- 3D models use STEP data from the IR; the WRL option is unavailable</translation>
    </message>
    <message>
        <source>运行策略</source>
        <translation>Runtime Strategy</translation>
    </message>
    <message>
        <source>追加（不支持）</source>
        <translation>Append (N/A)</translation>
    </message>
    <message>
        <source>更新（不支持）</source>
        <translation>Update (N/A)</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Append</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Overwrite</translation>
    </message>
    <message>
        <source>覆盖：重新生成完整库；当前目标不支持追加、更新或失败重试</source>
        <translation>Only replacement is available; append, update, and retry are disabled.</translation>
    </message>
    <message>
        <source>覆盖：重新生成完整库并替换已有输出，请确认旧库可以被替换</source>
        <translation>Rebuild the library and replace the existing output.</translation>
    </message>
    <message>
        <source>弱网模式</source>
        <translation>Weak Network Mode</translation>
    </message>
    <message>
        <source>库信息 (可选)</source>
        <translation>Library Info (Optional)</translation>
    </message>
    <message>
        <source>.kicad_sym / .kicad_mod</source>
        <translation>.kicad_sym / .kicad_mod</translation>
    </message>
    <message>
        <source>.SchLib / .PcbLib</source>
        <translation>.SchLib / .PcbLib</translation>
    </message>
    <message>
        <source>Horizon EDA 原生 Pool：导出后自动更新官方索引并注册到 Horizon；已运行的 Horizon 需要重新加载或重启。</source>
        <translation>Horizon EDA native Pool: the official index is updated and the Pool is registered automatically; a running Horizon instance must reload or restart.</translation>
    </message>
    <message>
        <source>_Symbols.zip / _Footprints.zip</source>
        <translation>_Symbols.zip / _Footprints.zip</translation>
    </message>
    <message>
        <source>.c/.p/.d 符号、器件和 PCB 封装</source>
        <translation>.c/.p/.d symbols, parts and PCB footprints</translation>
    </message>
    <message>
        <source>.lbr 符号、封装和器件</source>
        <translation>.lbr symbols, packages and devices</translation>
    </message>
    <message>
        <source>.lia 原理图和 PCB 库</source>
        <translation>.lia schematic and PCB libraries</translation>
    </message>
    <message>
        <source>.lib 符号、封装和器件</source>
        <translation>.lib symbols, packages and parts</translation>
    </message>
    <message>
        <source>符号、封装导入包和 3D 数据</source>
        <translation>Symbol, Footprint Import Package and 3D data</translation>
    </message>
    <message>
        <source>OrCAD XML 符号库（封装名称关联）</source>
        <translation>OrCAD XML symbol library (footprint-name association)</translation>
    </message>
    <message>
        <source>目标格式</source>
        <translation>Target Format</translation>
    </message>
    <message>
        <source>导出未进行，未写入任何文件</source>
        <translation>Export not run: nothing was written</translation>
    </message>
    <message>
        <source>结果列表已恢复为本次导出之前的状态，可以再次开始导出。</source>
        <translation>The results are as they were before this export; you can start it again.</translation>
    </message>
    <message>
        <source>转换已取消</source>
        <translation>Conversion Cancelled</translation>
    </message>
    <message>
        <source>转换结束，%1 个失败</source>
        <translation>Conversion Finished, %1 Failed</translation>
    </message>
    <message>
        <source>导出统计（已取消）</source>
        <translation>Export Statistics (Cancelled)</translation>
    </message>
    <message>
        <source>支持的文件</source>
        <translation>BOM files</translation>
    </message>
    <message>
        <source>文本文件</source>
        <translation>Text files</translation>
    </message>
    <message>
        <source>CSV 文件</source>
        <translation>CSV files</translation>
    </message>
    <message>
        <source>Excel 文件</source>
        <translation>Excel files</translation>
    </message>
    <message>
        <source>所有文件</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>SliderDialogBase</name>
    <message>
        <source>对话框</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>提示信息</source>
        <translation>Prompt</translation>
    </message>
</context>
<context>
    <name>ComponentListViewModel</name>
    <message>
        <source>元器件不存在（404）</source>
        <translation>Component not found (404)</translation>
    </message>
    <message>
        <source>网络错误，无法连接到服务，请检查网络后重试：%1</source>
        <translation>Network error, the service cannot be reached; check the connection and retry: %1</translation>
    </message>
    <message>
        <source>正在解析 BOM 文件...</source>
        <translation>Parsing BOM file...</translation>
    </message>
    <message>
        <source>BOM 文件已导入：新增 %1 个元器件，跳过 %2 个</source>
        <translation>BOM file imported: %1 components added, %2 skipped</translation>
    </message>
    <message>
        <source>BOM 文件中没有找到有效的元器件编号: %1</source>
        <translation>No valid component IDs found in BOM file: %1</translation>
    </message>
</context>
<context>
    <name>ComponentListItem</name>
    <message>
        <source>正在导出...</source>
        <translation>Exporting...</translation>
    </message>
    <message>
        <source>导出完成</source>
        <translation>Export Complete</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export Failed</translation>
    </message>
    <message>
        <source>正在验证 CAD 数据...</source>
        <translation>Validating CAD data...</translation>
    </message>
    <message>
        <source>正在获取预览图...</source>
        <translation>Fetching preview...</translation>
    </message>
    <message>
        <source>验证失败</source>
        <translation>Validation Failed</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>编辑元器件描述</source>
        <translation>Edit Component Description</translation>
    </message>
</context>
<context>
    <name>ComponentPreviewPopup</name>
    <message>
        <source>无预览图</source>
        <translation>No Preview</translation>
    </message>
</context>
<context>
    <name>ComponentToolbar</name>
    <message>
        <source>全部 (%1)</source>
        <translation>All (%1)</translation>
    </message>
    <message>
        <source>验证中 (%1)</source>
        <translation>Validating (%1)</translation>
    </message>
    <message>
        <source>有效 (%1)</source>
        <translation>Valid (%1)</translation>
    </message>
    <message>
        <source>无效 (%1)</source>
        <translation>Invalid (%1)</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Corvane - 元器件转换工具</source>
        <translation>Corvane - Component Converter</translation>
    </message>
    <message>
        <source>确认退出</source>
        <translation>Confirm Exit</translation>
    </message>
    <message>
        <source>转换正在进行中。退出将取消当前转换，已导出的文件会保留。确定要退出吗？</source>
        <translation>Conversion is in progress. Exiting will cancel the current conversion, but exported files will be preserved. Are you sure you want to exit?</translation>
    </message>
    <message>
        <source>强制退出</source>
        <translation>Force Exit</translation>
    </message>
    <message>
        <source>继续转换</source>
        <translation>Continue</translation>
    </message>
</context>
<context>
    <name>TitleBar</name>
    <message>
        <source>v%1</source>
        <translation>v%1</translation>
    </message>
</context>
<context>
    <name>ExportResultsCard</name>
    <message>
        <source>导出中 (%1)</source>
        <translation>Exporting (%1)</translation>
    </message>
    <message>
        <source>成功 (%1)</source>
        <translation>Success (%1)</translation>
    </message>
    <message>
        <source>失败 (%1)</source>
        <translation>Failed (%1)</translation>
    </message>
    <message>
        <source>全部 (%1)</source>
        <translation>All (%1)</translation>
    </message>
</context>
<context>
    <name>ResultListItem</name>
    <message>
        <source>已导出</source>
        <translation>Exported</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>处理中</source>
        <translation>Processing</translation>
    </message>
    <message>
        <source>已跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>未启用</source>
        <translation>Not Enabled</translation>
    </message>
    <message>
        <source>等待中</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>符号: %1</source>
        <translation>Symbol: %1</translation>
    </message>
    <message>
        <source>封装: %1</source>
        <translation>Footprint: %1</translation>
    </message>
    <message>
        <source>3D模型: %1</source>
        <translation>3D Model: %1</translation>
    </message>
    <message>
        <source>预览图: %1</source>
        <translation>Preview: %1</translation>
    </message>
    <message>
        <source>手册: %1</source>
        <translation>Datasheet: %1</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>ExportMessages</name>
    <message>
        <source>未能读取元器件数据</source>
        <translation>Component data could not be read</translation>
    </message>
    <message>
        <source>导出已取消</source>
        <translation>Export cancelled</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>LibrePCB 库缺少 STEP 3D 模型</source>
        <translation>The LibrePCB library lacks the STEP 3D model</translation>
    </message>
    <message>
        <source>Allegro Import Package 缺少 STEP 3D 模型</source>
        <translation>The Allegro import package lacks the STEP 3D model</translation>
    </message>
    <message>
        <source>Horizon Pool 缺少 STEP 3D 模型</source>
        <translation>The Horizon pool lacks the STEP 3D model</translation>
    </message>
    <message>
        <source>STEP 3D 模型未嵌入 PcbLib</source>
        <translation>STEP 3D model was not embedded in PcbLib</translation>
    </message>
    <message>
        <source>Allegro Import Package 导出失败，3D 模型未写入最终包</source>
        <translation>Allegro import package export failed; the 3D model is not in the final package</translation>
    </message>
    <message>
        <source>LibrePCB 导出失败，3D 模型未写入最终库</source>
        <translation>LibrePCB export failed; the 3D model is not in the final library</translation>
    </message>
    <message>
        <source>Horizon Pool 导出失败，3D 模型未写入最终库</source>
        <translation>Horizon pool export failed; the 3D model is not in the final library</translation>
    </message>
    <message>
        <source>Altium PcbLib 导出失败，3D 模型未写入最终库</source>
        <translation>Altium PcbLib export failed; the 3D model is not in the final library</translation>
    </message>
    <message>
        <source>库“%1”（%2）正在被另一个转换写入%3；未做任何更改。请在它完成后重试。</source>
        <translation>Library "%1" in %2 is being written by another conversion%3; nothing was changed. Run again when it has finished.</translation>
    </message>
    <message>
        <source>（进程 %1）</source>
        <translation> (process %1)</translation>
    </message>
    <message>
        <source>%1：封装 %2 与 %3 的不同，已写为 %4</source>
        <translation>%1: footprint %2 differs from that of %3; written as %4</translation>
    </message>
    <message>
        <source>%1：库中已有另一个封装 %2，已写为 %3</source>
        <translation>%1: the library holds another footprint %2; written as %3</translation>
    </message>
    <message>
        <source>%1：符号名 %2 已被占用，已写为 %3</source>
        <translation>%1: symbol name %2 is taken; written as %3</translation>
    </message>
    <message>
        <source>%1：3D 模型 %2 属于另一个元器件，已保留；本元器件的模型写为 %3</source>
        <translation>%1: the 3D model %2 belongs to another part and is kept; this part's model is written as %3</translation>
    </message>
    <message>
        <source>Altium PcbLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1</source>
        <translation>Altium PcbLib cannot append to or update an existing library; the existing one was not overwritten: %1</translation>
    </message>
    <message>
        <source>符号库导出失败：%1</source>
        <translation>Failed to export the symbol library: %1</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>超出磁盘限额</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Failed to write file %1: %2</translation>
    </message>
    <message>
        <source>无法写入 WRL 3D 模型：%1</source>
        <translation>Failed to write the WRL 3D model: %1</translation>
    </message>
    <message>
        <source>无法写入 STEP 3D 模型：%1</source>
        <translation>Failed to write the STEP 3D model: %1</translation>
    </message>
    <message>
        <source>设备上没有空间</source>
        <translation>No space left on device</translation>
    </message>
    <message>
        <source>权限不够</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>封装库导出失败：%1</source>
        <translation>Failed to export the footprint library: %1</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>Disk full</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>No permission to write</translation>
    </message>
    <message>
        <source>磁盘为只读</source>
        <translation>Read-only disk</translation>
    </message>
    <message>
        <source>磁盘配额已用完</source>
        <translation>Disk quota used up</translation>
    </message>
    <message>
        <source>%1（%2）：%3</source>
        <translation>%1 (%2): %3</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1：%2</source>
        <translation>Cannot create the folder %1: %2</translation>
    </message>
    <message>
        <source>符号库文件提交失败：%1</source>
        <translation>Failed to commit the symbol library files: %1</translation>
    </message>
    <message>
        <source>3D 模型文件提交失败：%1</source>
        <translation>Failed to commit the 3D model files: %1</translation>
    </message>
    <message>
        <source>预览图提交失败：%1</source>
        <translation>Failed to commit the preview images: %1</translation>
    </message>
    <message>
        <source>数据手册提交失败：%1</source>
        <translation>Failed to commit the datasheet: %1</translation>
    </message>
    <message>
        <source>3D 模型文件提交失败</source>
        <translation>Failed to commit the 3D model files</translation>
    </message>
    <message>
        <source>预览图提交失败</source>
        <translation>Failed to commit the preview images</translation>
    </message>
    <message>
        <source>数据手册提交失败</source>
        <translation>Failed to commit the datasheet</translation>
    </message>
    <message>
        <source>库提交失败</source>
        <translation>Failed to commit the libraries</translation>
    </message>
    <message>
        <source>无法创建 3D 模型的临时文件</source>
        <translation>Cannot create the temporary files of the 3D model</translation>
    </message>
    <message>
        <source>未写入：它的封装未能写入</source>
        <translation>Left out: its footprint was not written</translation>
    </message>
    <message>
        <source>未写入：它的符号未能写入</source>
        <translation>Left out: its symbol was not written</translation>
    </message>
    <message>
        <source>未写入：本次转换没有库包含此元器件</source>
        <translation>Not written: no library of this run holds the part</translation>
    </message>
    <message>
        <source>不是目录</source>
        <translation>Not a directory</translation>
    </message>
    <message>
        <source>路径上有文件挡住了文件夹</source>
        <translation>A file is in the way</translation>
    </message>
    <message>
        <source>没有那个文件或目录</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>是一个目录</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>符号连接的层数过多</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>输入/输出错误</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>无效的参数</source>
        <translation>Invalid argument</translation>
    </message>
    <message>
        <source>设备或资源忙</source>
        <translation>Device or resource busy</translation>
    </message>
    <message>
        <source>目录非空</source>
        <translation>Directory not empty</translation>
    </message>
    <message>
        <source>文本文件忙</source>
        <translation>Text file busy</translation>
    </message>
    <message>
        <source>打开的文件过多</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>系统中打开的文件过多</source>
        <translation>Too many open files in system</translation>
    </message>
    <message>
        <source>无效的跨设备链接</source>
        <translation>Invalid cross-device link</translation>
    </message>
    <message>
        <source>断开的管道</source>
        <translation>Broken pipe</translation>
    </message>
    <message>
        <source>过旧的文件控柄</source>
        <translation>Stale file handle</translation>
    </message>
    <message>
        <source>结构需要清理</source>
        <translation>Structure needs cleaning</translation>
    </message>
    <message>
        <source>错误的文件描述符</source>
        <translation>Bad file descriptor</translation>
    </message>
    <message>
        <source>不允许的操作</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>无法分配内存</source>
        <translation>Cannot allocate memory</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>没有那个设备或地址</source>
        <translation>No such device or address</translation>
    </message>
    <message>
        <source>没有那个设备</source>
        <translation>No such device</translation>
    </message>
    <message>
        <source>连接超时</source>
        <translation>Connection timed out</translation>
    </message>
    <message>
        <source>资源暂时不可用</source>
        <translation>Resource temporarily unavailable</translation>
    </message>
    <message>
        <source>被中断的系统调用</source>
        <translation>Interrupted system call</translation>
    </message>
    <message>
        <source>传输端点尚未连接</source>
        <translation>Transport endpoint is not connected</translation>
    </message>
    <message>
        <source>对已定义的数据类型来说值过大</source>
        <translation>Value too large for defined data type</translation>
    </message>
    <message>
        <source>过多的链接</source>
        <translation>Too many links</translation>
    </message>
    <message>
        <source>不支持的操作</source>
        <translation>Operation not supported</translation>
    </message>
    <message>
        <source>操作已取消</source>
        <translation>Operation canceled</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>库表现在是一个链接</source>
        <translation>the library table is now a link</translation>
    </message>
    <message>
        <source>库表不是一个完整的列表</source>
        <translation>the library table is not one balanced list</translation>
    </message>
    <message>
        <source>另一个转换正在向其中添加</source>
        <translation>another conversion is adding to it</translation>
    </message>
    <message>
        <source>未修改库表 %1：%2。请手动将库“%3”添加到该表中。</source>
        <translation>The library table %1 was left unchanged: %2. Add the library &quot;%3&quot; to it by hand.</translation>
    </message>
    <message>
        <source>未写入导入说明 %1：%2。请手动将库“%3”添加到 KiCad 项目的库表中。</source>
        <translation>The import guide %1 was not written: %2. Add the library &quot;%3&quot; to the library tables of your KiCad project by hand.</translation>
    </message>
    <message>
        <source>它是一个链接</source>
        <translation>it is a link</translation>
    </message>
    <message>
        <source>无法获得它的锁</source>
        <translation>its lock could not be taken</translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>it cannot be read</translation>
    </message>
    <message>
        <source>它不是一个完整的列表</source>
        <translation>it is not one balanced list</translation>
    </message>
    <message>
        <source>无法写入</source>
        <translation>it cannot be written</translation>
    </message>
    <message>
        <source>无法打开现有的符号库以读取：%1</source>
        <translation>Cannot open the existing symbol library for reading: %1</translation>
    </message>
    <message>
        <source>无法删除残留的临时符号库：%1</source>
        <translation>Cannot remove the staged symbol library left from before: %1</translation>
    </message>
    <message>
        <source>无法打开现有的符号库以复制：%1</source>
        <translation>Cannot open the existing symbol library to copy it: %1</translation>
    </message>
    <message>
        <source>无法创建用于复制的临时符号库：%1</source>
        <translation>Cannot create the staged copy of the symbol library: %1</translation>
    </message>
    <message>
        <source>无法读取现有的符号库：%1</source>
        <translation>Cannot read the existing symbol library: %1</translation>
    </message>
    <message>
        <source>无法写入临时的符号库副本：%1</source>
        <translation>Cannot write the staged copy of the symbol library: %1</translation>
    </message>
    <message>
        <source>目录型符号库不支持伴随文件: %1</source>
        <translation>A symbol library that is a folder takes no companion files: %1</translation>
    </message>
    <message>
        <source>符号伴随文件的名称无效：%1</source>
        <translation>Invalid name of a symbol companion file: %1</translation>
    </message>
    <message>
        <source>符号伴随文件已存在，且未允许覆盖：%1</source>
        <translation>The symbol companion file exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>无法写入符号伴随文件：%1</source>
        <translation>Cannot write the symbol companion file: %1</translation>
    </message>
    <message>
        <source>Xpedition 符号 ZIP 已存在且当前禁止覆盖: %1</source>
        <translation>Xpedition: the symbol ZIP exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>Xpedition 封装 ZIP 已存在且当前禁止覆盖: %1</source>
        <translation>Xpedition: the footprint ZIP exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>Allegro Import Package 已存在且当前禁止覆盖: %1</source>
        <translation>The Allegro Import Package exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>PADS ASCII 封装库已存在且当前禁止覆盖: %1</source>
        <translation>The PADS ASCII footprint library exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>Eagle XML 封装库已存在且当前禁止覆盖: %1</source>
        <translation>The Eagle XML footprint library exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>P-CAD ASCII 封装库已存在且当前禁止覆盖: %1</source>
        <translation>The P-CAD ASCII footprint library exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>CADSTAR ASCII 库已存在且当前禁止覆盖: %1</source>
        <translation>The CADSTAR ASCII library exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>LibrePCB 原生库已存在且当前禁止覆盖: %1</source>
        <translation>The LibrePCB library exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>LibrePCB 工作区库已存在且当前禁止覆盖: %1</source>
        <translation>The LibrePCB workspace library exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>Horizon Pool 现有内容无法安全复制到临时目录，已保留原库: %1</source>
        <translation>The existing Horizon pool cannot be copied safely to the staging folder; the pool is kept: %1</translation>
    </message>
    <message>
        <source>现有的封装库无法安全复制到临时文件夹，已保留原库：%1</source>
        <translation>The existing footprint library cannot be copied safely to the staging folder; the library is kept: %1</translation>
    </message>
    <message>
        <source>Horizon Pool 官方更新失败，原有库未修改：%1</source>
        <translation>Updating the Horizon pool failed; the existing pool was not changed: %1</translation>
    </message>
    <message>
        <source>无法将暂存的文件可靠地写入磁盘：%1</source>
        <translation>Cannot make the staged files durable on the disk: %1</translation>
    </message>
    <message>
        <source>Horizon Pool 已生成，但官方注册失败：%1</source>
        <translation>The Horizon pool was made, but registering it failed: %1</translation>
    </message>
    <message>
        <source>LibrePCB 工作区库准备失败，未修改项目或工作区库: %1</source>
        <translation>Preparing the LibrePCB workspace library failed; neither the project nor the workspace library was changed: %1</translation>
    </message>
    <message>
        <source>LibrePCB 项目库合并失败，已保留原项目库: %1</source>
        <translation>Merging into the LibrePCB project library failed; the project library is kept: %1</translation>
    </message>
    <message>
        <source>3D 关联清单已存在且禁止覆盖：%1</source>
        <translation>The 3D model manifest exists and overwriting is off: %1</translation>
    </message>
    <message>
        <source>无法写入 3D 关联清单：%1</source>
        <translation>Cannot write the 3D model manifest: %1</translation>
    </message>
    <message>
        <source>无法为目标格式创建符号写入器</source>
        <translation>Cannot create the symbol writer for the target format</translation>
    </message>
    <message>
        <source>无法为目标格式创建封装写入器</source>
        <translation>Cannot create the footprint writer for the target format</translation>
    </message>
    <message>
        <source>Xpedition 符号 ZIP 暂不支持更新或重试模式，请选择覆盖导出</source>
        <translation>Xpedition: the symbol ZIP cannot be updated or retried yet; choose to overwrite it</translation>
    </message>
    <message>
        <source>Xpedition 封装 ZIP 暂不支持更新或重试模式，请选择覆盖导出</source>
        <translation>Xpedition: the footprint ZIP cannot be updated or retried yet; choose to overwrite it</translation>
    </message>
    <message>
        <source>Allegro Import Package 不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>The Allegro Import Package cannot be updated or retried; choose to overwrite it whole</translation>
    </message>
    <message>
        <source>PADS ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>The PADS ASCII footprint library cannot be updated or retried; choose to overwrite it whole</translation>
    </message>
    <message>
        <source>Eagle XML 封装库不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>The Eagle XML footprint library cannot be updated or retried; choose to overwrite it whole</translation>
    </message>
    <message>
        <source>P-CAD ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>The P-CAD ASCII footprint library cannot be updated or retried; choose to overwrite it whole</translation>
    </message>
    <message>
        <source>CADSTAR ASCII 库不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>The CADSTAR ASCII library cannot be updated or retried; choose to overwrite it whole</translation>
    </message>
    <message>
        <source>LibrePCB 原生库暂不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>The LibrePCB library cannot be updated or retried yet; choose to overwrite it whole</translation>
    </message>
    <message>
        <source>没有元器件数据</source>
        <translation>No component data</translation>
    </message>
    <message>
        <source>没有符号数据</source>
        <translation>No symbol data</translation>
    </message>
    <message>
        <source>没有封装数据</source>
        <translation>No footprint data</translation>
    </message>
    <message>
        <source>没有 3D 模型</source>
        <translation>No 3D model</translation>
    </message>
    <message>
        <source>没有可用的数据</source>
        <translation>No data available</translation>
    </message>
    <message>
        <source>无法创建临时路径</source>
        <translation>Cannot create a staging path</translation>
    </message>
    <message>
        <source>未给出原因</source>
        <translation>no reason given</translation>
    </message>
    <message>
        <source>文件结构尚未建立</source>
        <translation>Not initialized</translation>
    </message>
    <message>
        <source>要写入的数据缺失</source>
        <translation>Missing data</translation>
    </message>
    <message>
        <source>无法创建导出任务</source>
        <translation>Cannot create the export task</translation>
    </message>
    <message>
        <source>内部错误：导出任务不可用</source>
        <translation>Internal error: unusable export task</translation>
    </message>
    <message>
        <source>写入器拒绝了此元器件</source>
        <translation>The writer refused the part</translation>
    </message>
    <message>
        <source>预加载尚未完成</source>
        <translation>The preload has not completed</translation>
    </message>
    <message>
        <source>没有要导出的元器件</source>
        <translation>No components to export</translation>
    </message>
    <message>
        <source>预加载后没有可导出的元器件</source>
        <translation>No exportable components after the preload</translation>
    </message>
    <message>
        <source>元器件编号无效</source>
        <translation>Invalid part number</translation>
    </message>
    <message>
        <source>未找到有效数据</source>
        <translation>No valid data found</translation>
    </message>
    <message>
        <source>元器件数据不完整</source>
        <translation>Incomplete component data</translation>
    </message>
    <message>
        <source>无法下载 STEP 数据</source>
        <translation>Cannot download the STEP data</translation>
    </message>
    <message>
        <source>下载的 STEP 数据结构无效</source>
        <translation>The downloaded STEP data has an invalid structure</translation>
    </message>
    <message>
        <source>3D 模型文件已存在</source>
        <translation>The 3D model file exists already</translation>
    </message>
    <message>
        <source>3D 模型文件已部分存在，且未允许覆盖</source>
        <translation>Some of the 3D model files exist already, and overwriting is off</translation>
    </message>
    <message>
        <source>未选择 3D 模型或格式</source>
        <translation>No 3D model or format selected</translation>
    </message>
    <message>
        <source>没有可用的预览图</source>
        <translation>No preview images available</translation>
    </message>
    <message>
        <source>预览图下载失败</source>
        <translation>Preview image download failed</translation>
    </message>
    <message>
        <source>未能导出任何预览图</source>
        <translation>No preview image could be exported</translation>
    </message>
    <message>
        <source>没有可用的数据手册</source>
        <translation>No datasheet available</translation>
    </message>
    <message>
        <source>无法从缓存的地址下载数据手册</source>
        <translation>Cannot download the datasheet from its cached address</translation>
    </message>
    <message>
        <source>其中有符号链接</source>
        <translation>it holds a symbolic link</translation>
    </message>
    <message>
        <source>要打开的文件是一个目录</source>
        <translation>file to open is a directory</translation>
    </message>
    <message>
        <source>符号名称无效：“%1”</source>
        <translation>Invalid symbol name: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>无法打开现有的库来读取：%1</source>
        <translation>Cannot open the existing library for reading: %1</translation>
    </message>
    <message>
        <source>现有的符号库 %1 无法读取：%2</source>
        <translation>The existing symbol library %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>无法读取现有的库 %1：%2</source>
        <translation>Cannot read the existing library %1: %2</translation>
    </message>
    <message>
        <source>无法将封装库 %1 可靠地写入磁盘：%2</source>
        <translation>Cannot make the footprint library %1 durable on the disk: %2</translation>
    </message>
    <message>
        <source>无法创建封装库文件夹：%1</source>
        <translation>Cannot create the footprint library folder: %1</translation>
    </message>
    <message>
        <source>第 %1 行：库结束之后还有文本</source>
        <translation>line %1: text after the end of the library</translation>
    </message>
    <message>
        <source>第 %1 行：多余的“)”</source>
        <translation>line %1: unexpected &quot;)&quot;</translation>
    </message>
    <message>
        <source>第 %1 行：库之外的文本</source>
        <translation>line %1: text outside the library</translation>
    </message>
    <message>
        <source>第 %1 行：字符串没有结束</source>
        <translation>line %1: unterminated string</translation>
    </message>
    <message>
        <source>第 %1 行的“(”没有闭合</source>
        <translation>the &quot;(&quot; at line %1 is never closed</translation>
    </message>
    <message>
        <source>无法读取库：%1</source>
        <translation>the library cannot be read: %1</translation>
    </message>
    <message>
        <source>不是 KiCad 符号库</source>
        <translation>not a KiCad symbol library</translation>
    </message>
    <message>
        <source>Horizon: 未找到 Horizon Pool 工具（Horizon 导出组件不可用）</source>
        <translation>Horizon: the Horizon pool tools were not found (the Horizon export is not available)</translation>
    </message>
    <message>
        <source>目标格式未提供组合库符号导出器</source>
        <translation>The target format has no symbol writer for a combined library</translation>
    </message>
</context>
<context>
    <name>ExportStatus</name>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>导出服务不可用</source>
        <translation>Export service not available</translation>
    </message>
    <message>
        <source>没有要导出的元器件</source>
        <translation>No components to export</translation>
    </message>
    <message>
        <source>正在预加载元器件数据...</source>
        <translation>Preloading component data...</translation>
    </message>
    <message>
        <source>正在预加载... %1/%2</source>
        <translation>Preloading... %1/%2</translation>
    </message>
    <message>
        <source>正在预加载... %1/%2（%3）</source>
        <translation>Preloading... %1/%2 (%3)</translation>
    </message>
    <message>
        <source>正在预加载元器件...</source>
        <translation>Preloading components...</translation>
    </message>
    <message>
        <source>正在开始导出...</source>
        <translation>Starting export...</translation>
    </message>
    <message>
        <source>预加载完成，%1 个错误</source>
        <translation>Preload completed with %1 error(s)</translation>
    </message>
    <message>
        <source>正在导出元器件...</source>
        <translation>Exporting components...</translation>
    </message>
    <message>
        <source>导出完成</source>
        <translation>Export completed</translation>
    </message>
    <message>
        <source>导出成功完成</source>
        <translation>Export completed successfully</translation>
    </message>
    <message>
        <source>导出完成，%1 个错误</source>
        <translation>Completed with %1 error(s)</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export failed</translation>
    </message>
    <message>
        <source>未写入任何 3D 模型（缺少 %1 个）</source>
        <translation>no 3D model was written (%1 missing)</translation>
    </message>
    <message>
        <source>%2 个 3D 模型中有 %1 个未写入</source>
        <translation>%1 of %2 3D models were not written</translation>
    </message>
    <message>
        <source>已替换现有的库 %1（此格式无法合并）；原来的库在 %2 中保留三天（或直到它有三个更新的备份）</source>
        <translation>Replaced the existing library %1 (this format cannot be merged); the previous one is kept for three days in %2 (or until three newer backups of it are made)</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>Export failed: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>导出完成，%1 个错误：%2（%3），位于 %4</source>
        <translation>Completed with %1 error(s): %2 (%3) in %4</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>there is no permission to write</translation>
    </message>
    <message>
        <source>磁盘为只读</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>磁盘配额已用完</source>
        <translation>the disk quota is used up</translation>
    </message>
    <message>
        <source>路径上有文件挡住了文件夹</source>
        <translation>a file stands where a folder is needed</translation>
    </message>
</context>
<context>
    <name>FileDialog</name>
    <message>
        <source>File name</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
</context>
<context>
    <name>QXmlStream</name>
    <message>
        <source>Premature end of document.</source>
        <translation>Premature end of document.</translation>
    </message>
</context>
<context>
    <name>LibrePcbMessages</name>
    <message>
        <source>LibrePCB: 优先 VRML 选项不适用于原生库导出，使用 IR 中的模型数据</source>
        <translation>LibrePCB: the prefer-VRML option does not apply to a native library; the model data of the part is used</translation>
    </message>
    <message>
        <source>LibrePCB: 外部三维模型路径选项不会改变原生库中的内嵌模型路径</source>
        <translation>LibrePCB: the external 3D model path option does not change the models embedded in a native library</translation>
    </message>
    <message>
        <source>LibrePCB: 原生 .lplib 导出暂不支持追加或更新模式</source>
        <translation>LibrePCB: a native .lplib export cannot yet append to or update a library</translation>
    </message>
    <message>
        <source>LibrePCB: 外部三维模型目录不会被扫描，仅导出 IR 中的模型数据：%1</source>
        <translation>LibrePCB: the external 3D model folder is not searched; only the model data of the part is exported: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 名称清理后发生库元素冲突：%1</source>
        <translation>LibrePCB: two library elements have the same name once cleaned: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 外部三维模型路径未读取，仅接受 IR 中的模型数据：%1</source>
        <translation>LibrePCB: the external 3D model path is not read; only the model data of the part is taken: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 组件 %1 缺少符号或封装，无法建立完整关联</source>
        <translation>LibrePCB: component %1 lacks its symbol or footprint and cannot be linked completely</translation>
    </message>
    <message>
        <source>LibrePCB: 组件数据手册地址未写入器件属性：%1</source>
        <translation>LibrePCB: the datasheet address is not written into the device attributes: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 组件 %1 存在空引脚编号，无法建立信号映射</source>
        <translation>LibrePCB: component %1 has a pin without a number; its signals cannot be mapped</translation>
    </message>
    <message>
        <source>LibrePCB: 组件 %1 存在重复引脚编号，无法建立唯一信号映射：%2</source>
        <translation>LibrePCB: component %1 has a pin number twice; its signals cannot be mapped uniquely: %2</translation>
    </message>
    <message>
        <source>LibrePCB: 非圆椭圆焊盘无法准确表达：%1</source>
        <translation>LibrePCB: an elliptical pad that is not a circle cannot be drawn exactly: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 当前 IR 未保存圆角半径，拒绝将圆角矩形静默降级为矩形：%1</source>
        <translation>LibrePCB: the corner radius of a rounded rectangle pad is unknown; refused rather than written as a plain rectangle: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 多边形焊盘缺少有效顶点：%1</source>
        <translation>LibrePCB: a polygon pad has no valid vertices: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 梯形焊盘缺少有效顶点，无法保留形状：%1</source>
        <translation>LibrePCB: a trapezoid pad has no valid vertices; its shape cannot be kept: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 未知焊盘形状，拒绝导出：%1</source>
        <translation>LibrePCB: unknown pad shape, refused: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 输出路径不是目录：%1</source>
        <translation>LibrePCB: the output path is not a folder: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 创建库目录失败：%1</source>
        <translation>LibrePCB: could not create the library folder: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 创建分类目录失败：%1</source>
        <translation>LibrePCB: could not create the category folder: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 创建元素目录失败：%1</source>
        <translation>LibrePCB: could not create the element folder: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 写入文件失败：%1</source>
        <translation>LibrePCB: could not write the file: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 已跳过 %1 个三维模型，因为当前导出选项未启用三维数据</source>
        <translation>LibrePCB: %1 3D models left out because 3D models are not exported</translation>
    </message>
    <message>
        <source>LibrePCB: 仅复制 OBJ 三维模型，目标环境可能需要转换为 STEP：%1</source>
        <translation>LibrePCB: only the OBJ 3D model was copied; LibrePCB may need it converted to STEP: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 三维模型没有可写入的 STEP/OBJ 数据：%1</source>
        <translation>LibrePCB: the 3D model has no STEP or OBJ data to write: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装名称为空</source>
        <translation>LibrePCB: the footprint has no name</translation>
    </message>
    <message>
        <source>LibrePCB: 封装高度不会写入二维库定义：%1</source>
        <translation>LibrePCB: the footprint height is not written into the 2D library definition: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 已将绝对坐标归一化到封装原点</source>
        <translation>LibrePCB: footprint %1 was moved from absolute coordinates to its origin</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 存在重复焊盘编号 %2</source>
        <translation>LibrePCB: footprint %1 has pad number %2 twice</translation>
    </message>
    <message>
        <source>LibrePCB: 封装焊盘网络名称不会写入库定义：%1</source>
        <translation>LibrePCB: pad net names are not written into the library definition: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装焊盘锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: pad locks are not written into the library definition: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 的非镀通孔无法在 PadHole 中保留镀层语义</source>
        <translation>LibrePCB: footprint %1 has a non-plated hole, which a pad hole cannot express</translation>
    </message>
    <message>
        <source>LibrePCB: 矩形使用无法映射的图层</source>
        <translation>LibrePCB: a rectangle is on a layer that has no counterpart</translation>
    </message>
    <message>
        <source>LibrePCB: 装配层矩形已映射到 Documentation 层</source>
        <translation>LibrePCB: an assembly-layer rectangle was put on the Documentation layer</translation>
    </message>
    <message>
        <source>LibrePCB: 封装矩形锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: rectangle locks are not written into the library definition: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装轮廓无法映射或顶点不足</source>
        <translation>LibrePCB: a footprint outline has no counterpart layer or too few vertices</translation>
    </message>
    <message>
        <source>LibrePCB: 装配层轮廓已映射到 Documentation 层</source>
        <translation>LibrePCB: an assembly-layer outline was put on the Documentation layer</translation>
    </message>
    <message>
        <source>LibrePCB: 封装轮廓锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: outline locks are not written into the library definition: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 圆形图元使用无法映射的图层</source>
        <translation>LibrePCB: a circle is on a layer that has no counterpart</translation>
    </message>
    <message>
        <source>LibrePCB: 装配层圆形已映射到 Documentation 层</source>
        <translation>LibrePCB: an assembly-layer circle was put on the Documentation layer</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 的用户定义圆形已降级到 Documentation 层</source>
        <translation>LibrePCB: a user-defined circle of footprint %1 was put on the Documentation layer</translation>
    </message>
    <message>
        <source>LibrePCB: 封装走线无法映射或顶点不足：%1</source>
        <translation>LibrePCB: a footprint track has no counterpart layer or too few vertices: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装走线网络名称未写入库图元：%1</source>
        <translation>LibrePCB: track net names are not written into the library element: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装走线锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: track locks are not written into the library definition: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装圆弧无法映射：%1</source>
        <translation>LibrePCB: a footprint arc has no counterpart: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 的圆弧已离散为折线</source>
        <translation>LibrePCB: the arcs of footprint %1 were drawn as polylines</translation>
    </message>
    <message>
        <source>LibrePCB: 封装圆弧网络名称不会写入库图元：%1</source>
        <translation>LibrePCB: arc net names are not written into the library element: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装圆弧锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: arc locks are not written into the library definition: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装区域无法映射或顶点不足：%1</source>
        <translation>LibrePCB: a footprint region has no counterpart layer or too few vertices: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 的 KeepOut/ComponentShape 区域已映射到 Courtyard 层</source>
        <translation>LibrePCB: the KeepOut/ComponentShape regions of footprint %1 were put on the Courtyard layer</translation>
    </message>
    <message>
        <source>LibrePCB: 封装区域锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: region locks are not written into the library definition: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 存在非法安装孔尺寸</source>
        <translation>LibrePCB: footprint %1 has a mounting hole of invalid size</translation>
    </message>
    <message>
        <source>LibrePCB: 封装安装孔锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: mounting hole locks are not written into the library definition: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装文本使用无法映射的图层：%1</source>
        <translation>LibrePCB: a footprint text is on a layer that has no counterpart: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装文本路径已忽略，使用普通笔画文本：%1</source>
        <translation>LibrePCB: the outline of a footprint text was ignored; plain stroke text is used: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 缺少可靠外形，已根据 IR 图元生成 Package Outlines 回退</source>
        <translation>LibrePCB: footprint %1 has no reliable outline; a package outline was made from its shapes</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 缺少 courtyard，已根据 IR 图元生成回退</source>
        <translation>LibrePCB: footprint %1 has no courtyard; one was made from its shapes</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的三点圆弧已离散为折线</source>
        <translation>LibrePCB: the three-point arcs of symbol %1 were drawn as polylines</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的椭圆已离散为多边形</source>
        <translation>LibrePCB: the ellipses of symbol %1 were drawn as polygons</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的扇形已离散为多边形</source>
        <translation>LibrePCB: the pie shapes of symbol %1 were drawn as polygons</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的椭圆弧已离散为多边形</source>
        <translation>LibrePCB: the elliptical arcs of symbol %1 were drawn as polygons</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的路径没有可表达的顶点</source>
        <translation>LibrePCB: a path of symbol %1 has no vertices that can be drawn</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的路径曲线已离散为折线</source>
        <translation>LibrePCB: the path curves of symbol %1 were drawn as polylines</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的 Bézier 曲线控制点不足</source>
        <translation>LibrePCB: a Bézier curve of symbol %1 has too few control points</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的 Bézier 曲线已离散为折线</source>
        <translation>LibrePCB: the Bézier curves of symbol %1 were drawn as polylines</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的文本“%2”超出图形边界，已移动到图形下方</source>
        <translation>LibrePCB: the text &quot;%2&quot; of symbol %1 lay outside the graphics and was moved below them</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的隐藏参数未写入原生库：%2</source>
        <translation>LibrePCB: hidden parameters of symbol %1 are not written into the native library: %2</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的参数“%2”超出图形边界，已移动到图形下方</source>
        <translation>LibrePCB: the parameter &quot;%2&quot; of symbol %1 lay outside the graphics and was moved below them</translation>
    </message>
    <message>
        <source>LibrePCB: 符号名称为空</source>
        <translation>LibrePCB: the symbol has no name</translation>
    </message>
    <message>
        <source>LibrePCB: 多部件符号当前未实现安全拆分：%1</source>
        <translation>LibrePCB: a symbol of several parts cannot yet be split safely: %1</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的别名未写入 LibrePCB 原生库</source>
        <translation>LibrePCB: the aliases of symbol %1 are not written into the native library</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的原始图元顺序未保留</source>
        <translation>LibrePCB: the original order of the shapes of symbol %1 is not kept</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 包含暂不支持的模型关联</source>
        <translation>LibrePCB: symbol %1 has a model link that is not supported yet</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 存在空引脚编号</source>
        <translation>LibrePCB: symbol %1 has a pin without a number</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 存在重复引脚编号：%2</source>
        <translation>LibrePCB: symbol %1 has a pin number twice: %2</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的引脚 %2 不在 2.54 mm 栅格上（坐标 %3, %4）</source>
        <translation>LibrePCB: pin %2 of symbol %1 is off the 2.54 mm grid (at %3, %4)</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的引脚 %2 已自动对齐到 2.54 mm 栅格</source>
        <translation>LibrePCB: pin %2 of symbol %1 was moved onto the 2.54 mm grid</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 包含当前适配器尚未支持的 IEEE、图片或文本框图元</source>
        <translation>LibrePCB: symbol %1 has IEEE, picture or text box shapes that are not supported yet</translation>
    </message>
</context>
<context>
    <name>RecoveryReport</name>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>%1（1 个路径）</source>
        <translation>%1 (1 path)</translation>
    </message>
    <message>
        <source>%1（%2 个路径）</source>
        <translation>%1 (%2 paths)</translation>
    </message>
    <message>
        <source>转换写入的版本保留三天，位于 %1</source>
        <translation>the conversion's version is kept for three days in %1</translation>
    </message>
    <message>
        <source>转换之前的内容保留三天，位于 %1</source>
        <translation>the content from before the conversion is kept for three days in %1</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，本次启动只完成了其中一部分</source>
        <translation>A conversion into %1 was interrupted; this start could finish only part of it</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，已在本次启动时完成</source>
        <translation>A conversion into %1 was interrupted; it was finished at this start</translation>
    </message>
    <message>
        <source>：%1 现已是它写入的内容</source>
        <translation>: %1 now hold what it wrote</translation>
    </message>
    <message>
        <source>：%1 是它写入的内容</source>
        <translation>: %1 hold what it wrote</translation>
    </message>
    <message>
        <source>。它们之前的内容保留三天，位于 %1</source>
        <translation>. What they held before is kept for three days in %1</translation>
    </message>
    <message>
        <source>。以下库表在中断之后被更改，已将它的库添加到其中：%1</source>
        <translation>. Its libraries were added to these library tables, which changed after the interruption: %1</translation>
    </message>
    <message>
        <source>。以下 LibrePCB 项目库在中断之后被更改，已将它的元件添加到其中：%1</source>
        <translation>. Its elements were added to these LibrePCB project libraries, which changed after the interruption: %1</translation>
    </message>
    <message>
        <source>。以下路径在中断之后被更改，已保持您的版本：%1</source>
        <translation>. Left as you had them, because they changed after the interruption: %1</translation>
    </message>
    <message>
        <source>。以下路径在中断之后被删除，保持删除：%1</source>
        <translation>. Removed after the interruption, and left so: %1</translation>
    </message>
    <message>
        <source>。无法完成：%1</source>
        <translation>. Could not be finished: %1</translation>
    </message>
    <message>
        <source>。以下路径保持原样，因为它们引用的内容没有放入：%1</source>
        <translation>. Left as they were, because they name what was not put in place: %1</translation>
    </message>
    <message>
        <source>。以下路径保持转换之前的内容，与同一个库中保持原样的文件一致：%1</source>
        <translation>. Left as they were before the conversion, to go with the files of their library that were left as they were: %1</translation>
    </message>
    <message>
        <source>。暂时无法放入（%1）：%2</source>
        <translation>. Not put in place yet (%1): %2</translation>
    </message>
    <message>
        <source>。引用它们的以下路径在此之前也保持原样：%1</source>
        <translation>. Left as they were until then, because they name those: %1</translation>
    </message>
    <message>
        <source>。与它们同属一个库的以下路径在此之前也保持转换之前的内容：%1</source>
        <translation>. Left as they were before the conversion until then too, to go with those, of the same library: %1</translation>
    </message>
    <message>
        <source>。转换写入的版本在 %1 中等待，之后的启动在能够写入时会将它们放入</source>
        <translation>. The conversion's versions wait in %1; a later start puts them in place once it can</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，且无法完成（%2）；其中任何内容都没有被更改，记录保留在 %3</source>
        <translation>A conversion into %1 was interrupted and could not be finished (%2); nothing of it was changed, and its record is kept in %3</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，另一个转换到该文件夹的运行只完成了其中一部分</source>
        <translation>A conversion into %1 was interrupted; another conversion into the folder could finish only part of it</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，已由另一个转换到该文件夹的运行完成</source>
        <translation>A conversion into %1 was interrupted; it was finished by another conversion into the folder</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，本次启动无法完成它</source>
        <translation>A conversion into %1 was interrupted; this start could not finish it</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，另一个转换到该文件夹的运行无法完成它</source>
        <translation>A conversion into %1 was interrupted; another conversion into the folder could not finish it</translation>
    </message>
    <message>
        <source>：%1 曾是它写入的内容，此后已被替换</source>
        <translation>: %1 held what it wrote, and have been replaced since</translation>
    </message>
    <message>
        <source>。%1 曾是它写入的内容，此后已被替换</source>
        <translation>. %1 held what it wrote, and have been replaced since</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，且无法完成（%2）；它已放入的内容保持原样，其余部分没有被更改。它的记录保留在 %3，它暂存的内容也保留，直到之后的启动能够完成它，或由您删除</source>
        <translation>A conversion into %1 was interrupted and could not be finished (%2); what it had put in place stays as it is, and nothing else of it was changed. Its record is kept in %3, and what it staged stays with it, until a later start can finish it or you remove them</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，且无法完成（%2）；其中任何内容都没有被更改。它的记录保留在 %3，它暂存的内容也保留，直到之后的启动能够完成它，或由您删除</source>
        <translation>A conversion into %1 was interrupted and could not be finished (%2); nothing of it was changed. Its record is kept in %3, and what it staged stays with it, until a later start can finish it or you remove them</translation>
    </message>
    <message>
        <source>%1（它唯一的副本曾位于 %2）</source>
        <translation>%1 (its only copy was in %2)</translation>
    </message>
    <message>
        <source>。以下路径在转换之前的内容已不存在，无法恢复：%1</source>
        <translation>. What these held before the conversion is gone, and cannot be put back: %1</translation>
    </message>
    <message>
        <source>。转换写入的版本已不在它暂存的位置 %1</source>
        <translation>. The conversion's versions of those are no longer where it staged them, in %1</translation>
    </message>
</context>
<context>
    <name>WriterMessages</name>
    <message>
        <source>%1 不是有限数</source>
        <translation>%1 is not a finite number</translation>
    </message>
    <message>
        <source>%1 = %2 超出 ±%3</source>
        <translation>%1 = %2 is beyond ±%3</translation>
    </message>
    <message>
        <source>%1: 封装 %2 的数值 %3，已拒绝写入该封装</source>
        <translation>%1: a value of footprint %2 cannot be written (%3); the footprint is refused</translation>
    </message>
    <message>
        <source>%1: 符号 %2 的数值 %3，已拒绝写入该符号</source>
        <translation>%1: a value of symbol %2 cannot be written (%3); the symbol is refused</translation>
    </message>
</context>
<context>
    <name>PadsMessages</name>
    <message>
        <source>PADS: 焊盘 %1 的形状无法由当前 ASCII Pad Stack 语义无损表达</source>
        <translation>PADS: the shape of pad %1 cannot be expressed exactly by an ASCII pad stack</translation>
    </message>
    <message>
        <source>PADS: 焊盘 %1 使用未知形状</source>
        <translation>PADS: pad %1 has an unknown shape</translation>
    </message>
    <message>
        <source>PADS: 封装名称清洗后为空</source>
        <translation>PADS: the footprint name is empty once cleaned</translation>
    </message>
    <message>
        <source>PADS: 封装 %1 包含独立安装孔，当前 Decal 导出无法保持其机械孔语义</source>
        <translation>PADS: footprint %1 has free mounting holes, which a PCB decal cannot keep as mechanical holes</translation>
    </message>
    <message>
        <source>PADS: 封装 %1 包含过孔，当前 Decal 导出无法保持其过孔语义</source>
        <translation>PADS: footprint %1 has vias, which a PCB decal cannot keep as vias</translation>
    </message>
    <message>
        <source>PADS: 封装 %1 包含圆弧，当前 Decal 导出尚未实现圆弧图元</source>
        <translation>PADS: footprint %1 has arcs, which cannot be written into a PCB decal yet</translation>
    </message>
    <message>
        <source>PADS: 焊盘编号必须为非空 ASCII 文本：%1</source>
        <translation>PADS: a pad number must be non-empty ASCII text: %1</translation>
    </message>
    <message>
        <source>PADS: 焊盘编号不能包含空白或引号：%1</source>
        <translation>PADS: a pad number cannot contain blanks or quotes: %1</translation>
    </message>
    <message>
        <source>PADS: 焊盘 %1 包含非法坐标或尺寸</source>
        <translation>PADS: pad %1 has an invalid position or size</translation>
    </message>
    <message>
        <source>PADS: 文本包含非 ASCII 字符，当前 Decal 文本编码未定义：%1</source>
        <translation>PADS: a text has non-ASCII characters, whose encoding in a PCB decal is undefined: %1</translation>
    </message>
    <message>
        <source>PADS: PCB Decal 不包含三维模型关联，将由独立三维阶段输出 %1 个模型</source>
        <translation>PADS: a PCB decal holds no link to 3D models; the 3D model export writes the part's models (%1) on its own</translation>
    </message>
    <message>
        <source>PADS: 封装名称清洗后冲突或为空：%1</source>
        <translation>PADS: the footprint name is empty or already taken once cleaned: %1</translation>
    </message>
    <message>
        <source>PADS: 无法写入文件 %1</source>
        <translation>PADS: cannot write the file %1</translation>
    </message>
    <message>
        <source>PADS: 写入文件时发生 I/O 错误 %1</source>
        <translation>PADS: I/O error while writing the file %1</translation>
    </message>
    <message>
        <source>PADS: 没有可导出的封装</source>
        <translation>PADS: no footprint to export</translation>
    </message>
    <message>
        <source>PADS: 无法创建输出目录 %1</source>
        <translation>PADS: cannot create the output folder %1</translation>
    </message>
    <message>
        <source>PADS: 名称清洗后为空: %1</source>
        <translation>PADS: the name is empty once cleaned: %1</translation>
    </message>
    <message>
        <source>PADS: 符号名称清洗后为空: %1</source>
        <translation>PADS: the symbol name is empty once cleaned: %1</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的部件索引无效: %2</source>
        <translation>PADS: symbol %1 has an invalid part index: %2</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 含当前 Schematic Decal writer 无法无损表达的图元</source>
        <translation>PADS: symbol %1 has shapes that a schematic decal cannot hold without loss</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的引脚编号、坐标或长度无效: %2</source>
        <translation>PADS: symbol %1 has a pin with an invalid number, position or length: %2</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的引脚名称不能包含空格或引号: %2</source>
        <translation>PADS: a pin name of symbol %1 cannot contain blanks or quotes: %2</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的文本几何无效</source>
        <translation>PADS: symbol %1 has a text of invalid geometry</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的矩形包含非法值或圆角，无法无损写入</source>
        <translation>PADS: symbol %1 has a rectangle with invalid values or rounded corners, which cannot be written without loss</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的圆图元无效</source>
        <translation>PADS: symbol %1 has an invalid circle</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的折线图元无效</source>
        <translation>PADS: symbol %1 has an invalid polyline</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的多边形图元无效</source>
        <translation>PADS: symbol %1 has an invalid polygon</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 缺少有效封装关联，无法生成 Part Type</source>
        <translation>PADS: symbol %1 has no valid footprint link, so no part type can be made</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的部件数量超过 Part Type 限制</source>
        <translation>PADS: symbol %1 has more parts than a part type allows</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的 Part Type 引脚编号无效: %2</source>
        <translation>PADS: a part type pin number of symbol %1 is invalid: %2</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的部件 %2 存在重复引脚编号: %3</source>
        <translation>PADS: part %2 of symbol %1 has pin number %3 twice</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的 Part Type 引脚名称无效: %2</source>
        <translation>PADS: a part type pin name of symbol %1 is invalid: %2</translation>
    </message>
    <message>
        <source>PADS: 已为 %1 个符号输出 Schematic Decal 与 Part Type 封装关联</source>
        <translation>PADS: symbols written as schematic decals and part types with their footprint links: %1</translation>
    </message>
    <message>
        <source>PADS: 没有可导出的符号</source>
        <translation>PADS: no symbol to export</translation>
    </message>
    <message>
        <source>PADS Schematic Decal 当前只支持完整重写，不支持追加或更新模式</source>
        <translation>PADS schematic decals can only be written anew; appending and updating are not supported</translation>
    </message>
    <message>
        <source>PADS: 无法写入符号库 %1</source>
        <translation>PADS: cannot write the symbol library %1</translation>
    </message>
    <message>
        <source>PADS: 写入符号库时发生 I/O 错误</source>
        <translation>PADS: I/O error while writing the symbol library</translation>
    </message>
</context>
<context>
    <name>PcadMessages</name>
    <message>
        <source>P-CAD: 没有可导出的封装</source>
        <translation>P-CAD: no footprint to export</translation>
    </message>
    <message>
        <source>P-CAD: 图元使用无法映射的 IR 图层</source>
        <translation>P-CAD: a copper shape is on a layer that has no P-CAD counterpart</translation>
    </message>
    <message>
        <source>P-CAD: 封装 %1 中 IR 图层 %2 上的 %3 个非铜图元没有对应的 P-CAD 图层，已略去</source>
        <translation>P-CAD: the non-copper shapes of footprint %1 on IR layer %2 (%3) have no P-CAD layer and were left out</translation>
    </message>
    <message>
        <source>P-CAD: 封装名称清洗后为空</source>
        <translation>P-CAD: the footprint name is empty once cleaned</translation>
    </message>
    <message>
        <source>P-CAD: 封装名称必须是 ASCII，无法安全编码：%1</source>
        <translation>P-CAD: a footprint name must be ASCII to be encoded safely: %1</translation>
    </message>
    <message>
        <source>P-CAD: 封装 %1 含独立安装孔，当前 Pattern 输出无法表达无编号机械孔</source>
        <translation>P-CAD: footprint %1 has free mounting holes; a pattern cannot express unnumbered mechanical holes</translation>
    </message>
    <message>
        <source>P-CAD: Pattern ASCII 不包含三维模型关联，将由独立三维阶段输出 %1 个模型</source>
        <translation>P-CAD: an ASCII pattern holds no link to 3D models; the 3D model export writes the part's models (%1) on its own</translation>
    </message>
    <message>
        <source>P-CAD: 焊盘编号必须为非空 ASCII 文本：%1</source>
        <translation>P-CAD: a pad number must be non-empty ASCII text: %1</translation>
    </message>
    <message>
        <source>P-CAD: 焊盘 %1 包含非法坐标、尺寸或孔参数</source>
        <translation>P-CAD: pad %1 has an invalid position, size or hole</translation>
    </message>
    <message>
        <source>P-CAD: 焊盘 %1 的槽孔当前没有可靠的 ASCII Pad Style 映射</source>
        <translation>P-CAD: the slot of pad %1 has no reliable ASCII pad style yet</translation>
    </message>
    <message>
        <source>P-CAD: SMD 焊盘 %1 使用无法映射的铜层</source>
        <translation>P-CAD: SMD pad %1 is on a copper layer that has no P-CAD counterpart</translation>
    </message>
    <message>
        <source>P-CAD: 文本必须是 ASCII，无法安全编码：%1</source>
        <translation>P-CAD: a text must be ASCII to be encoded safely: %1</translation>
    </message>
    <message>
        <source>P-CAD: 焊盘 %1 的异形几何当前无法无损写入 Pad Style</source>
        <translation>P-CAD: the custom shape of pad %1 cannot yet be written into a pad style without loss</translation>
    </message>
    <message>
        <source>P-CAD: 焊盘 %1 使用未知形状</source>
        <translation>P-CAD: pad %1 has an unknown shape</translation>
    </message>
    <message>
        <source>P-CAD: 封装名称清洗后冲突：%1</source>
        <translation>P-CAD: two footprint names are the same once cleaned: %1</translation>
    </message>
    <message>
        <source>P-CAD: 无法写入文件：%1</source>
        <translation>P-CAD: cannot write the file: %1</translation>
    </message>
    <message>
        <source>P-CAD: 写入文件时发生 I/O 错误：%1</source>
        <translation>P-CAD: I/O error while writing the file: %1</translation>
    </message>
    <message>
        <source>P-CAD: 符号名称清洗后为空：%1</source>
        <translation>P-CAD: the symbol name is empty once cleaned: %1</translation>
    </message>
    <message>
        <source>P-CAD: 符号名称和位号前缀必须是 ASCII：%1</source>
        <translation>P-CAD: the symbol name and designator prefix must be ASCII: %1</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 的部件数量无效</source>
        <translation>P-CAD: symbol %1 has an invalid number of parts</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 含当前 ASCII writer 无法无损表达的图元</source>
        <translation>P-CAD: symbol %1 has shapes that an ASCII symbol cannot hold without loss</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 的引脚字段无效：%2</source>
        <translation>P-CAD: symbol %1 has a pin with invalid fields: %2</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 的矩形包含无法无损写入的值</source>
        <translation>P-CAD: symbol %1 has a rectangle with values that cannot be written without loss</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 的折线点数不足</source>
        <translation>P-CAD: a polyline of symbol %1 has too few points</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 的多边形点数不足</source>
        <translation>P-CAD: a polygon of symbol %1 has too few points</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 存在重复引脚编号：%2</source>
        <translation>P-CAD: symbol %1 has pin number %2 twice</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 没有封装关联，已输出独立符号</source>
        <translation>P-CAD: symbol %1 has no footprint link; it was written as a symbol of its own</translation>
    </message>
    <message>
        <source>P-CAD: 已输出 %1 个符号及其器件关联；封装和 3D 文件由独立阶段生成</source>
        <translation>P-CAD: symbols written with their component links: %1; footprints and 3D models are written by their own exports</translation>
    </message>
    <message>
        <source>P-CAD: 没有可导出的符号</source>
        <translation>P-CAD: no symbol to export</translation>
    </message>
    <message>
        <source>P-CAD: 符号名称清洗后冲突：%1</source>
        <translation>P-CAD: two symbol names are the same once cleaned: %1</translation>
    </message>
    <message>
        <source>P-CAD 原理图库当前只支持完整重写，不支持追加或更新模式</source>
        <translation>P-CAD schematic libraries can only be written anew; appending and updating are not supported</translation>
    </message>
    <message>
        <source>P-CAD: 无法写入符号库：%1</source>
        <translation>P-CAD: cannot write the symbol library: %1</translation>
    </message>
    <message>
        <source>P-CAD: 写入符号库时发生 I/O 错误</source>
        <translation>P-CAD: I/O error while writing the symbol library</translation>
    </message>
</context>
<context>
    <name>CadstarMessages</name>
    <message>
        <source>CADSTAR: 焊盘 %1 的旋转角度 %2 不是 90 度的整数倍，无法写入</source>
        <translation>CADSTAR: pad %1 is turned by %2 degrees, not a multiple of 90, and cannot be written</translation>
    </message>
    <message>
        <source>CADSTAR: 多边形焊盘缺少三个以上顶点：%1</source>
        <translation>CADSTAR: a polygon pad has fewer than three vertices: %1</translation>
    </message>
    <message>
        <source>CADSTAR: 不支持的焊盘形状，禁止静默降级：%1</source>
        <translation>CADSTAR: the pad shape is not supported; refused rather than written as another shape: %1</translation>
    </message>
    <message>
        <source>CADSTAR: 焊盘 %1 的槽孔不沿焊盘长边，HOLE SLOT 无法表达其方向</source>
        <translation>CADSTAR: the slot of pad %1 does not run along the pad's long side; HOLE SLOT cannot express its direction</translation>
    </message>
    <message>
        <source>CADSTAR: 通孔焊盘缺少孔径：%1</source>
        <translation>CADSTAR: a through-hole pad has no drill size: %1</translation>
    </message>
    <message>
        <source>CADSTAR: 符号名称为空</source>
        <translation>CADSTAR: the symbol has no name</translation>
    </message>
    <message>
        <source>CADSTAR: 符号 %1 存在空引脚编号</source>
        <translation>CADSTAR: symbol %1 has a pin without a number</translation>
    </message>
    <message>
        <source>CADSTAR: 符号多边形至少需要三个点：%1</source>
        <translation>CADSTAR: a symbol polygon needs at least three points: %1</translation>
    </message>
    <message>
        <source>CADSTAR: 符号包含当前 ASCII writer 尚未表达的曲线图元：%1</source>
        <translation>CADSTAR: the symbol has curves, which cannot be written into an ASCII symbol yet: %1</translation>
    </message>
    <message>
        <source>CADSTAR: 封装折线至少需要两个点</source>
        <translation>CADSTAR: a footprint polyline needs at least two points</translation>
    </message>
    <message>
        <source>CADSTAR: 封装多边形至少需要三个点</source>
        <translation>CADSTAR: a footprint polygon needs at least three points</translation>
    </message>
    <message>
        <source>CADSTAR: FootprintArc 暂不支持直接写入，已拒绝导出</source>
        <translation>CADSTAR: footprint arcs cannot be written yet; refused</translation>
    </message>
    <message>
        <source>CADSTAR: 封装文本暂不支持独立字体属性，已拒绝导出：%1</source>
        <translation>CADSTAR: footprint texts cannot yet carry font attributes of their own; refused: %1</translation>
    </message>
    <message>
        <source>CADSTAR: 封装 %1 含独立安装孔，当前 Package 输出无法表达无编号机械孔</source>
        <translation>CADSTAR: footprint %1 has free mounting holes; a package cannot express unnumbered mechanical holes</translation>
    </message>
    <message>
        <source>CADSTAR: 没有可导出的完整组件</source>
        <translation>CADSTAR: no complete component to export</translation>
    </message>
    <message>
        <source>CADSTAR: 符号名称冲突：%1</source>
        <translation>CADSTAR: two symbols have the same name: %1</translation>
    </message>
    <message>
        <source>CADSTAR: 组件缺少名称或封装名称</source>
        <translation>CADSTAR: a component has no name or no footprint name</translation>
    </message>
    <message>
        <source>CADSTAR: 同名封装 %1 的几何不同，无法共用</source>
        <translation>CADSTAR: footprints named %1 differ in geometry and cannot be shared</translation>
    </message>
    <message>
        <source>CADSTAR: 组件 %1 的符号引脚 %2 找不到对应封装焊盘</source>
        <translation>CADSTAR: symbol pin %2 of component %1 has no matching footprint pad</translation>
    </message>
    <message>
        <source>CADSTAR: 组件 %1 的 3D 模型由独立阶段输出，ASCII Part 不写入模型关联</source>
        <translation>CADSTAR: the 3D model of component %1 is written by the 3D model export; an ASCII part holds no model link</translation>
    </message>
    <message>
        <source>CADSTAR: 没有可导出的封装</source>
        <translation>CADSTAR: no footprint to export</translation>
    </message>
    <message>
        <source>CADSTAR: 没有可导出的符号</source>
        <translation>CADSTAR: no symbol to export</translation>
    </message>
    <message>
        <source>CADSTAR: 符号名称为空或重复：%1</source>
        <translation>CADSTAR: the symbol name is empty or already taken: %1</translation>
    </message>
    <message>
        <source>CADSTAR: 写入文件时发生 I/O 错误：%1</source>
        <translation>CADSTAR: I/O error while writing the file: %1</translation>
    </message>
    <message>
        <source>CADSTAR: 无法写入完整 ASCII 库：%1</source>
        <translation>CADSTAR: cannot write the complete ASCII library: %1</translation>
    </message>
    <message>
        <source>CADSTAR: 无法写入 ASCII 库：%1</source>
        <translation>CADSTAR: cannot write the ASCII library: %1</translation>
    </message>
    <message>
        <source>CADSTAR ASCII 符号库暂不支持追加或更新模式</source>
        <translation>CADSTAR ASCII symbol libraries cannot yet be appended to or updated</translation>
    </message>
    <message>
        <source>CADSTAR: 无法写入符号库：%1</source>
        <translation>CADSTAR: cannot write the symbol library: %1</translation>
    </message>
</context>
<context>
    <name>XpeditionMessages</name>
    <message>
        <source>Xpedition 封装 %1 的 %2 个圆弧已使用折线近似</source>
        <translation>Xpedition: the arcs of footprint %1 (%2) were approximated by polylines</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 已写入 %2 个文本</source>
        <translation>Xpedition: the texts of footprint %1 (%2) were written</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 已写入 %2 个填充区域</source>
        <translation>Xpedition: the filled regions of footprint %1 (%2) were written</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 已将 %2 个独立孔写为安装孔引脚</source>
        <translation>Xpedition: the free holes of footprint %1 (%2) were written as mounting-hole pins</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 包含无法映射的图层图元</source>
        <translation>Xpedition: footprint %1 has shapes on layers that have no Xpedition counterpart</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 的文本镜像或路径字形未写入</source>
        <translation>Xpedition: the mirroring or outline glyphs of the texts of footprint %1 were not written</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 的 KeepOut 标志与图层不一致</source>
        <translation>Xpedition: the keep-out flag of footprint %1 does not agree with its layer</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 未自动生成 courtyard</source>
        <translation>Xpedition: no courtyard was made for footprint %1</translation>
    </message>
    <message>
        <source>跳过名称为空的 Xpedition 封装</source>
        <translation>Xpedition: a footprint without a name was skipped</translation>
    </message>
    <message>
        <source>Xpedition 封装名称重复，已重命名：%1 -&gt; %2</source>
        <translation>Xpedition: the footprint name was taken and the footprint renamed: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 的焊盘 %2 形状无法表达，导出已拒绝</source>
        <translation>Xpedition: the shape of pad %2 of footprint %1 cannot be expressed; refused</translation>
    </message>
    <message>
        <source>Xpedition 封装文件名重复：%1</source>
        <translation>Xpedition: two footprints would have the same file name: %1</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 未写入 3D 模型关联</source>
        <translation>Xpedition: no 3D model link was written for footprint %1</translation>
    </message>
    <message>
        <source>无法写入 Xpedition 封装 ZIP：%1</source>
        <translation>Xpedition: cannot write the footprint ZIP: %1</translation>
    </message>
    <message>
        <source>Xpedition 符号 ZIP 暂不支持追加或更新模式</source>
        <translation>Xpedition symbol ZIPs cannot yet be appended to or updated</translation>
    </message>
    <message>
        <source>跳过名称为空的 Xpedition 符号</source>
        <translation>Xpedition: a symbol without a name was skipped</translation>
    </message>
    <message>
        <source>Xpedition 符号名称重复，已重命名：%1 -&gt; %2</source>
        <translation>Xpedition: the symbol name was taken and the symbol renamed: %1 -&gt; %2</translation>
    </message>
    <message>
        <source>Xpedition 符号 %1 包含当前未写入的 IR 图元</source>
        <translation>Xpedition: symbol %1 has shapes that are not written yet</translation>
    </message>
    <message>
        <source>Xpedition 符号 %1 包含当前未写入的引脚装饰</source>
        <translation>Xpedition: symbol %1 has pin decorations that are not written yet</translation>
    </message>
    <message>
        <source>Xpedition 符号文件名重复：%1</source>
        <translation>Xpedition: two symbols would have the same file name: %1</translation>
    </message>
    <message>
        <source>无法写入 Xpedition 符号 ZIP：%1</source>
        <translation>Xpedition: cannot write the symbol ZIP: %1</translation>
    </message>
</context>
<context>
    <name>EagleMessages</name>
    <message>
        <source>Eagle: 焊盘 %1 包含非法坐标或尺寸</source>
        <translation>Eagle: pad %1 has an invalid position or size</translation>
    </message>
    <message>
        <source>Eagle: 焊盘 %1 的异形或槽孔语义当前无法无损表达</source>
        <translation>Eagle: the custom shape or slot of pad %1 cannot be expressed exactly yet</translation>
    </message>
    <message>
        <source>Eagle: SMD 焊盘 %1 使用无法映射到 Eagle 铜层的图层</source>
        <translation>Eagle: SMD pad %1 is on a layer that has no Eagle copper layer</translation>
    </message>
    <message>
        <source>Eagle: 通孔焊盘 %1 的非圆形孔盘无法由 Eagle pad 无损表达</source>
        <translation>Eagle: the non-round copper of through-hole pad %1 cannot be expressed exactly by an Eagle pad</translation>
    </message>
    <message>
        <source>Eagle: 通孔焊盘 %1 的形状无法无损表达</source>
        <translation>Eagle: the shape of through-hole pad %1 cannot be expressed exactly</translation>
    </message>
    <message>
        <source>Eagle: 圆弧包含非法圆心、半径、角度或线宽</source>
        <translation>Eagle: an arc has an invalid center, radius, angle or line width</translation>
    </message>
    <message>
        <source>Eagle: 圆弧使用无法映射的图层</source>
        <translation>Eagle: an arc is on a layer that has no Eagle counterpart</translation>
    </message>
    <message>
        <source>Eagle: 圆弧起止角度相同，无法区分零弧和整圆</source>
        <translation>Eagle: an arc starts and ends at the same angle, so a zero arc and a full circle cannot be told apart</translation>
    </message>
    <message>
        <source>Eagle: 封装名称清洗后为空</source>
        <translation>Eagle: the footprint name is empty once cleaned</translation>
    </message>
    <message>
        <source>Eagle: 走线使用无法映射的图层</source>
        <translation>Eagle: a track is on a layer that has no Eagle counterpart</translation>
    </message>
    <message>
        <source>Eagle: package XML 不包含三维模型关联，已跳过 %1 个模型</source>
        <translation>Eagle: a package holds no link to 3D models; the part's 3D models (%1) were left out of it</translation>
    </message>
    <message>
        <source>Eagle: 圆形图元使用无法映射的图层</source>
        <translation>Eagle: a circle is on a layer that has no Eagle counterpart</translation>
    </message>
    <message>
        <source>Eagle: 矩形图元使用无法映射的图层</source>
        <translation>Eagle: a rectangle is on a layer that has no Eagle counterpart</translation>
    </message>
    <message>
        <source>Eagle: 走线至少需要两个点，不能静默丢弃</source>
        <translation>Eagle: a track needs at least two points; refused rather than dropped</translation>
    </message>
    <message>
        <source>Eagle: 区域至少需要三个顶点，不能静默丢弃</source>
        <translation>Eagle: a region needs at least three vertices; refused rather than dropped</translation>
    </message>
    <message>
        <source>Eagle: 区域使用无法映射的图层</source>
        <translation>Eagle: a region is on a layer that has no Eagle counterpart</translation>
    </message>
    <message>
        <source>Eagle: 文本使用无法映射的图层</source>
        <translation>Eagle: a text is on a layer that has no Eagle counterpart</translation>
    </message>
    <message>
        <source>Eagle: 封装 %1 的矩形通孔焊盘 %2 已按较长边写为正方形焊盘</source>
        <translation>Eagle: rectangular through-hole pad %2 of footprint %1 was written as a square pad of its longer side</translation>
    </message>
    <message>
        <source>Eagle: 封装 %1 的无编号焊盘（过孔）已写为不连接任何引脚的焊盘 %2</source>
        <translation>Eagle: the unnumbered pads (vias) of footprint %1 were written as pads connected to no pin: %2</translation>
    </message>
    <message>
        <source>Eagle: 封装 %1 中 %2 个位于图层 %3 的非铜图元没有 Eagle 对应图层，已略去</source>
        <translation>Eagle: the non-copper shapes of footprint %1 on layer %3 (%2) have no Eagle layer and were left out</translation>
    </message>
    <message>
        <source>Eagle: 封装 %1 的焊盘名称或文本含有 XML 无法表示的字符</source>
        <translation>Eagle: a pad name or text of footprint %1 has characters that XML cannot hold</translation>
    </message>
    <message>
        <source>Eagle: 符号圆弧的填充或非实线样式无法由 XML wire 无损表达</source>
        <translation>Eagle: the fill or non-solid line of a symbol arc cannot be drawn exactly with Eagle wires</translation>
    </message>
    <message>
        <source>Eagle: 符号圆弧三点共线或包含非法线宽</source>
        <translation>Eagle: the three points of a symbol arc lie on a line, or its line width is invalid</translation>
    </message>
    <message>
        <source>Eagle: 符号圆弧三点无法构成有效圆</source>
        <translation>Eagle: the three points of a symbol arc make no valid circle</translation>
    </message>
    <message>
        <source>Eagle: 符号矩形的填充或非实线样式无法由 XML wire 无损表达</source>
        <translation>Eagle: the fill or non-solid line of a symbol rectangle cannot be drawn exactly with Eagle wires</translation>
    </message>
    <message>
        <source>Eagle: 符号圆形的填充或非实线样式无法由 XML circle 无损表达</source>
        <translation>Eagle: the fill or non-solid line of a symbol circle cannot be drawn exactly with an Eagle circle</translation>
    </message>
    <message>
        <source>Eagle: 符号折线的填充或非实线样式无法由 XML wire 无损表达</source>
        <translation>Eagle: the fill or non-solid line of a symbol polyline cannot be drawn exactly with Eagle wires</translation>
    </message>
    <message>
        <source>Eagle: 符号多边形的填充或非实线样式无法由 XML wire 无损表达</source>
        <translation>Eagle: the fill or non-solid line of a symbol polygon cannot be drawn exactly with Eagle wires</translation>
    </message>
    <message>
        <source>Eagle: 符号 %1 含路径曲线，当前 XML writer 无法无损表达</source>
        <translation>Eagle: symbol %1 has curved paths, which cannot be drawn exactly yet</translation>
    </message>
    <message>
        <source>Eagle: 符号路径的填充或非实线样式无法由 XML wire 无损表达</source>
        <translation>Eagle: the fill or non-solid line of a symbol path cannot be drawn exactly with Eagle wires</translation>
    </message>
    <message>
        <source>Eagle: 符号 %1 存在空引脚名称或编号</source>
        <translation>Eagle: symbol %1 has a pin without a name or number</translation>
    </message>
    <message>
        <source>Eagle: 符号 %1 的引脚 %2 长度 %3 mm 没有对应的 Eagle 长度，已取最接近的 %4（连接点不变）</source>
        <translation>Eagle: pin %2 of symbol %1 is %3 mm long, which is no Eagle pin length; the nearest, %4, was taken (the connection point is kept)</translation>
    </message>
    <message>
        <source>Eagle: 符号 %1 的描述、引脚名称或文本含有 XML 无法表示的字符</source>
        <translation>Eagle: the description, a pin name or a text of symbol %1 has characters that XML cannot hold</translation>
    </message>
    <message>
        <source>Eagle: 符号或封装名称为空或清洗后冲突：%1</source>
        <translation>Eagle: a symbol or footprint name is empty, or the same as another once cleaned: %1</translation>
    </message>
    <message>
        <source>Eagle: 组件 %1 的符号部件数非法</source>
        <translation>Eagle: the symbol of component %1 has an invalid number of parts</translation>
    </message>
    <message>
        <source>Eagle: 符号名称冲突：%1</source>
        <translation>Eagle: two symbols have the same name: %1</translation>
    </message>
    <message>
        <source>Eagle: 组件 %1 的引脚 %2 找不到对应焊盘</source>
        <translation>Eagle: pin %2 of component %1 has no matching pad</translation>
    </message>
    <message>
        <source>Eagle: 组件 %1 的前缀、引脚名称或编号含有 XML 无法表示的字符</source>
        <translation>Eagle: the prefix, a pin name or a pin number of component %1 has characters that XML cannot hold</translation>
    </message>
    <message>
        <source>Eagle: 无法写入文件 %1</source>
        <translation>Eagle: cannot write the file %1</translation>
    </message>
    <message>
        <source>Eagle: 封装名称清洗后冲突或为空：%1</source>
        <translation>Eagle: the footprint name is empty, or the same as another once cleaned: %1</translation>
    </message>
    <message>
        <source>Eagle: 符号名称为空、清洗后冲突或部件数非法：%1</source>
        <translation>Eagle: the symbol name is empty or the same as another once cleaned, or the number of parts is invalid: %1</translation>
    </message>
    <message>
        <source>Eagle: 符号部件名称冲突：%1</source>
        <translation>Eagle: two symbol parts have the same name: %1</translation>
    </message>
    <message>
        <source>Eagle: 组件 %1 的 3D 文件由独立 Model3D 阶段输出，未写入受管 package3d 关联</source>
        <translation>Eagle: the 3D files of component %1 are written by the 3D model export; no managed package3d link was written</translation>
    </message>
    <message>
        <source>Eagle: 没有可导出的封装</source>
        <translation>Eagle: no footprint to export</translation>
    </message>
    <message>
        <source>Eagle XML 符号库暂不支持追加或更新模式</source>
        <translation>Eagle XML symbol libraries cannot yet be appended to or updated</translation>
    </message>
    <message>
        <source>Eagle: 没有可导出的符号</source>
        <translation>Eagle: no symbol to export</translation>
    </message>
    <message>
        <source>Eagle: 无法写入符号库：%1</source>
        <translation>Eagle: cannot write the symbol library: %1</translation>
    </message>
    <message>
        <source>Eagle: 没有可导出的完整组件</source>
        <translation>Eagle: no complete component to export</translation>
    </message>
    <message>
        <source>Eagle: 无法写入完整库：%1</source>
        <translation>Eagle: cannot write the complete library: %1</translation>
    </message>
</context>
<context>
    <name>AllegroMessages</name>
    <message>
        <source>Allegro: 封装 %1 中 %2 个位于图层 %3 的非铜图元没有 Allegro 对应层，已略去</source>
        <translation>Allegro: the non-copper shapes of footprint %1 on layer %3 (%2) have no Allegro layer and were left out</translation>
    </message>
    <message>
        <source>Allegro: 无法映射图元 %1 的 IR 层，已拒绝静默映射</source>
        <translation>Allegro: the IR layer of the %1 element has no Allegro counterpart; refused rather than mapped to another layer</translation>
    </message>
    <message>
        <source>Allegro: Padstack %1 声明为 Polygon 但没有 Shape 顶点</source>
        <translation>Allegro: padstack %1 is declared a polygon but its shape has no vertices</translation>
    </message>
    <message>
        <source>Allegro: 封装 %1 存在空编号焊盘，无法建立 Pin 关联</source>
        <translation>Allegro: footprint %1 has a pad without a number, which cannot be linked to a pin</translation>
    </message>
    <message>
        <source>Allegro: 封装 %1 存在重复 Pin 编号 %2</source>
        <translation>Allegro: footprint %1 has pin number %2 twice</translation>
    </message>
    <message>
        <source>Allegro: 封装 %1 没有可靠 Place Bound，已按焊盘包围盒回退</source>
        <translation>Allegro: footprint %1 has no reliable place bound; the box around its pads was used instead</translation>
    </message>
    <message>
        <source>Allegro: 封装 %1 的 STEP 模型 %2 缺少数据，未写入</source>
        <translation>Allegro: the STEP model %2 of footprint %1 has no data and was not written</translation>
    </message>
    <message>
        <source>Allegro: 无法创建符号规范化目录 %1</source>
        <translation>Allegro: cannot create the folder of the normalized symbol data %1</translation>
    </message>
    <message>
        <source>Allegro: 符号名称清洗后冲突：%1</source>
        <translation>Allegro: two symbol names are the same once cleaned: %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入符号规范化数据：%1</source>
        <translation>Allegro: cannot write the normalized symbol data: %1</translation>
    </message>
    <message>
        <source>Allegro: 符号 %1 的部分高级图元仅保留图元计数，需在导入环境复核</source>
        <translation>Allegro: only the number of some advanced shapes of symbol %1 is kept; check them after the import</translation>
    </message>
    <message>
        <source>Allegro: 组件 %1 存在空符号引脚编号，无法建立 Pin-Pad 关联</source>
        <translation>Allegro: component %1 has a symbol pin without a number, which cannot be linked to a pad</translation>
    </message>
    <message>
        <source>Allegro: 组件 %1 存在重复符号引脚编号 %2</source>
        <translation>Allegro: component %1 has symbol pin number %2 twice</translation>
    </message>
    <message>
        <source>Allegro: 组件 %1 的符号引脚 %2 找不到对应封装焊盘</source>
        <translation>Allegro: symbol pin %2 of component %1 has no matching footprint pad</translation>
    </message>
    <message>
        <source>Allegro: 没有可导出的符号</source>
        <translation>Allegro: no symbol to export</translation>
    </message>
    <message>
        <source>Allegro: 无法创建符号 Import Package 目录 %1</source>
        <translation>Allegro: cannot create the folder of the symbol Import Package %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入符号 Import Package 清单或说明</source>
        <translation>Allegro: cannot write the symbol Import Package manifest or instructions</translation>
    </message>
    <message>
        <source>Allegro: 无法创建 Import Package 目录 %1</source>
        <translation>Allegro: cannot create the folder of the Import Package %1</translation>
    </message>
    <message>
        <source>Allegro: 无法创建 Import Package 子目录 %1</source>
        <translation>Allegro: cannot create the folder %1 inside the Import Package</translation>
    </message>
    <message>
        <source>Allegro: 封装名称冲突，清理后仍为 %1</source>
        <translation>Allegro: two footprint names are still the same once cleaned: %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入规范化封装数据 %1</source>
        <translation>Allegro: cannot write the normalized package data %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入 Padstack %1</source>
        <translation>Allegro: cannot write the padstack %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入 Shape 依赖 %1</source>
        <translation>Allegro: cannot write the shape dependency %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入 STEP 模型 %1</source>
        <translation>Allegro: cannot write the STEP model %1</translation>
    </message>
    <message>
        <source>Allegro: 没有可导出的封装</source>
        <translation>Allegro: no footprint to export</translation>
    </message>
    <message>
        <source>Allegro: 无法写入 manifest.json</source>
        <translation>Allegro: cannot write manifest.json</translation>
    </message>
    <message>
        <source>Allegro: 无法写入 Import Package 使用说明</source>
        <translation>Allegro: cannot write the Import Package instructions</translation>
    </message>
    <message>
        <source>Allegro 符号 Import Package 暂不支持追加或更新模式</source>
        <translation>Allegro symbol Import Packages cannot yet be appended to or updated</translation>
    </message>
    <message>
        <source>Allegro: 没有可导出的完整组件</source>
        <translation>Allegro: no complete component to export</translation>
    </message>
    <message>
        <source>Allegro: 组件 %1 缺少符号或封装，无法建立完整关联</source>
        <translation>Allegro: component %1 lacks its symbol or footprint and cannot be linked completely</translation>
    </message>
</context>
<context>
    <name>OrcadMessages</name>
    <message>
        <source>OrCAD Capture XML 符号名称为空</source>
        <translation>OrCAD Capture XML: the symbol has no name</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 符号名称冲突：%1</source>
        <translation>OrCAD Capture XML: two symbols have the same name: %1</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 符号 %1 存在非法引脚字段：%2</source>
        <translation>OrCAD Capture XML: symbol %1 has a pin with invalid fields: %2</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 符号 %1 含当前 writer 未实现的图元，已拒绝静默丢失</source>
        <translation>OrCAD Capture XML: symbol %1 has shapes that are not written yet; refused rather than dropped</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 符号 %1 的折线点数不足</source>
        <translation>OrCAD Capture XML: a polyline of symbol %1 has too few points</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 符号 %1 的折线当前降级为线段</source>
        <translation>OrCAD Capture XML: the polylines of symbol %1 are written as line segments</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 暂不写入多边形填充，符号 %1 已拒绝导出</source>
        <translation>OrCAD Capture XML: polygon fills are not written yet; symbol %1 refused</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 当前只支持完整重写，不支持追加或更新：%1</source>
        <translation>OrCAD Capture XML libraries can only be written anew; appending and updating are not supported: %1</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 没有可导出的符号</source>
        <translation>OrCAD Capture XML: no symbol to export</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 写入过程中发生错误：%1</source>
        <translation>OrCAD Capture XML: error while writing: %1</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 无法写入文件：%1</source>
        <translation>OrCAD Capture XML: cannot write the file: %1</translation>
    </message>
</context>
<context>
    <name>AltiumMessages</name>
    <message>
        <source>Altium: 封装 %1 的通孔焊盘 %2 的多边形外形偏离其孔 (%3, %4) mm，Altium 焊盘无法表示，已拒绝写入该封装</source>
        <translation>Altium: the polygon outline of through-hole pad %2 of footprint %1 is off its hole by (%3, %4) mm, which an Altium pad cannot express; the footprint is refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的焊盘编号超过 255 字节，已拒绝写入</source>
        <translation>Altium PcbLib: a pad number of footprint %1 is longer than 255 bytes; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的焊盘编号包含无法编码的字符，已拒绝写入</source>
        <translation>Altium PcbLib: a pad number of footprint %1 has characters that cannot be encoded; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效焊盘层号，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a pad on an invalid layer number; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效焊盘形状，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a pad of invalid shape; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含非正焊盘尺寸，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a pad whose size is not positive; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含非正通孔尺寸，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a hole whose size is not positive; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效焊盘扩展属性，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a pad with invalid extended properties; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的槽孔长度非正，已拒绝写入</source>
        <translation>Altium PcbLib: a slot of footprint %1 has a length that is not positive; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型名称为空，已拒绝写入</source>
        <translation>Altium PcbLib: a 3D model of footprint %1 has no name; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型元数据包含参数分隔符、换行或 NUL，已拒绝写入</source>
        <translation>Altium PcbLib: the 3D model data of footprint %1 contains a parameter separator, a line break or NUL; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型名称包含无法编码的字符，已拒绝写入</source>
        <translation>Altium PcbLib: a 3D model name of footprint %1 has characters that cannot be encoded; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型数据为空，已拒绝写入</source>
        <translation>Altium PcbLib: a 3D model of footprint %1 has no data; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型 ID 包含无法编码的字符，已拒绝写入</source>
        <translation>Altium PcbLib: a 3D model ID of footprint %1 has characters that cannot be encoded; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型 ID 规范化后为空，已拒绝写入</source>
        <translation>Altium PcbLib: a 3D model ID of footprint %1 is empty once normalized; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型 ID 重复，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a 3D model ID twice; refused</translation>
    </message>
    <message>
        <source>3D 元件体层名称</source>
        <translation>3D body layer name</translation>
    </message>
    <message>
        <source>3D 元件体名称</source>
        <translation>3D body name</translation>
    </message>
    <message>
        <source>3D 元件体模型 ID</source>
        <translation>3D body model ID</translation>
    </message>
    <message>
        <source>3D 元件体模型名称</source>
        <translation>3D body model name</translation>
    </message>
    <message>
        <source>3D 元件体模型来源</source>
        <translation>3D body model source</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效 3D 元件体层名，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a 3D body on an invalid layer name; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效 3D 元件体类型，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a 3D body of invalid type; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效 3D 元件体透明度，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a 3D body of invalid opacity; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效 3D 模型类型，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a 3D model of invalid type; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 元件体未关联有效模型，已拒绝写入</source>
        <translation>Altium PcbLib: a 3D body of footprint %1 is linked to no valid model; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 元件体数据超过 16 MiB，已拒绝写入</source>
        <translation>Altium PcbLib: the 3D body data of footprint %1 is larger than 16 MiB; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的扩展图元索引无效: %2，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has an extended primitive of invalid index %2; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的扩展图元对象名为空，已拒绝写入</source>
        <translation>Altium PcbLib: an extended primitive of footprint %1 has no object name; refused</translation>
    </message>
    <message>
        <source>扩展图元对象名</source>
        <translation>extended primitive object name</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的扩展参数键为空，已拒绝写入</source>
        <translation>Altium PcbLib: an extended parameter of footprint %1 has no key; refused</translation>
    </message>
    <message>
        <source>扩展参数键</source>
        <translation>extended parameter key</translation>
    </message>
    <message>
        <source>扩展参数值</source>
        <translation>extended parameter value</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的扩展图元索引重复: %2，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has extended primitive index %2 twice; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装名称为空，已拒绝写入</source>
        <translation>Altium PcbLib: the footprint has no name; refused</translation>
    </message>
    <message>
        <source>封装名称</source>
        <translation>footprint name</translation>
    </message>
    <message>
        <source>封装描述</source>
        <translation>footprint description</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 名称超过 255 字节，已拒绝写入</source>
        <translation>Altium PcbLib: the name of footprint %1 is longer than 255 bytes; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的高度必须为非负有限值，已拒绝写入</source>
        <translation>Altium PcbLib: the height of footprint %1 must be a finite value of zero or more; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装名称重复（不区分大小写）: %1，已拒绝写入</source>
        <translation>Altium PcbLib: two footprints have the same name (ignoring case): %1; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效走线层号，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a track on an invalid layer number; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含非正走线宽度，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a track whose width is not positive; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的文本内容超过 255 字节，已拒绝写入</source>
        <translation>Altium PcbLib: a text of footprint %1 is longer than 255 bytes; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的文本内容包含无法编码的字符，已拒绝写入</source>
        <translation>Altium PcbLib: a text of footprint %1 has characters that cannot be encoded; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效文本层号，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a text on an invalid layer number; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效文本尺寸，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a text of invalid size; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效弧线层号，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has an arc on an invalid layer number; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含非正弧线半径，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has an arc whose radius is not positive; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含非正弧线宽度，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has an arc whose width is not positive; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效填充层号，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a fill on an invalid layer number; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效区域层号，已拒绝写入</source>
        <translation>Altium PcbLib: footprint %1 has a region on an invalid layer number; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 区域顶点不足，已拒绝写入</source>
        <translation>Altium PcbLib: a region of footprint %1 has too few vertices; refused</translation>
    </message>
    <message>
        <source>区域 V7 层名称</source>
        <translation>region V7 layer name</translation>
    </message>
    <message>
        <source>区域网络名称</source>
        <translation>region net name</translation>
    </message>
    <message>
        <source>区域唯一标识</source>
        <translation>region unique ID</translation>
    </message>
    <message>
        <source>区域名称</source>
        <translation>region name</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的区域数据超过 16 MiB，已拒绝写入</source>
        <translation>Altium PcbLib: the region data of footprint %1 is larger than 16 MiB; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的%2包含参数分隔符或 NUL，已拒绝写入</source>
        <translation>Altium PcbLib: the %2 of footprint %1 contains a parameter separator or NUL; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的%2包含换行字符，已拒绝写入</source>
        <translation>Altium PcbLib: the %2 of footprint %1 contains a line break; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的%2包含无法编码的字符，已拒绝写入</source>
        <translation>Altium PcbLib: the %2 of footprint %1 has characters that cannot be encoded; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 输入封装为空，已拒绝写入</source>
        <translation>Altium PcbLib: there is no footprint to write; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 输出路径为空，已拒绝写入</source>
        <translation>Altium PcbLib: the output path is empty; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib 输出路径包含参数分隔符、换行或 NUL，已拒绝写入</source>
        <translation>Altium PcbLib: the output path contains a parameter separator, a line break or NUL; refused</translation>
    </message>
    <message>
        <source>Altium PcbLib %1无效，已规范化为 %2</source>
        <translation>Altium PcbLib: the %1 is invalid and was set to %2</translation>
    </message>
    <message>
        <source>Altium PcbLib 无法创建复合文档：%1</source>
        <translation>Altium PcbLib: cannot create the compound document: %1</translation>
    </message>
    <message>
        <source>Altium PcbLib 文档结构错误：%1</source>
        <translation>Altium PcbLib: error in the document structure: %1</translation>
    </message>
    <message>
        <source>Altium PcbLib 写入文件失败：%1</source>
        <translation>Altium PcbLib: could not write the file: %1</translation>
    </message>
    <message>
        <source>3D 模型 Z 偏移</source>
        <translation>3D model Z offset</translation>
    </message>
    <message>
        <source>3D 模型 Z 旋转</source>
        <translation>3D model Z rotation</translation>
    </message>
    <message>
        <source>3D 模型 Y 旋转</source>
        <translation>3D model Y rotation</translation>
    </message>
    <message>
        <source>3D 模型 X 旋转</source>
        <translation>3D model X rotation</translation>
    </message>
    <message>
        <source>PCB 弧线起始角度</source>
        <translation>PCB arc start angle</translation>
    </message>
    <message>
        <source>PCB 弧线结束角度</source>
        <translation>PCB arc end angle</translation>
    </message>
    <message>
        <source>焊盘旋转角度</source>
        <translation>pad rotation</translation>
    </message>
    <message>
        <source>焊盘孔旋转角度</source>
        <translation>pad hole rotation</translation>
    </message>
    <message>
        <source>PCB 文本旋转角度</source>
        <translation>PCB text rotation</translation>
    </message>
    <message>
        <source>PCB 填充旋转角度</source>
        <translation>PCB fill rotation</translation>
    </message>
    <message>
        <source>PCB 区域 X 坐标</source>
        <translation>PCB region X coordinate</translation>
    </message>
    <message>
        <source>PCB 区域 Y 坐标</source>
        <translation>PCB region Y coordinate</translation>
    </message>
    <message>
        <source>3D 元件体不透明度</source>
        <translation>3D body opacity</translation>
    </message>
    <message>
        <source>3D 元件体二维旋转</source>
        <translation>3D body 2D rotation</translation>
    </message>
    <message>
        <source>3D 元件体 X 旋转</source>
        <translation>3D body X rotation</translation>
    </message>
    <message>
        <source>3D 元件体 Y 旋转</source>
        <translation>3D body Y rotation</translation>
    </message>
    <message>
        <source>3D 元件体 Z 旋转</source>
        <translation>3D body Z rotation</translation>
    </message>
    <message>
        <source>3D 元件体轮廓 X 坐标</source>
        <translation>3D body outline X coordinate</translation>
    </message>
    <message>
        <source>3D 元件体轮廓 Y 坐标</source>
        <translation>3D body outline Y coordinate</translation>
    </message>
    <message>
        <source>符号 %1 引脚 %2 名称文本参数无效，已跳过</source>
        <translation>Altium SchLib: the name text of pin %2 of symbol %1 has invalid values and was skipped</translation>
    </message>
    <message>
        <source>引脚 %1 名称文本</source>
        <translation>the name text of pin %1</translation>
    </message>
    <message>
        <source>符号 %1 引脚 %2 编号文本参数无效，已跳过</source>
        <translation>Altium SchLib: the number text of pin %2 of symbol %1 has invalid values and was skipped</translation>
    </message>
    <message>
        <source>引脚 %1 编号文本</source>
        <translation>the number text of pin %1</translation>
    </message>
    <message>
        <source>符号 %1 %2 的对齐锚点无效: %3，已回退为 middle</source>
        <translation>Altium SchLib: the anchor of %2 of symbol %1 is invalid: %3; middle is used instead</translation>
    </message>
    <message>
        <source>符号 %1 路径图元 %2 的线宽无效，已跳过</source>
        <translation>Altium SchLib: path %2 of symbol %1 has an invalid line width and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 路径图元 %2 的点列无效，已跳过</source>
        <translation>Altium SchLib: path %2 of symbol %1 has invalid points and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 路径图元 %2 的段 %3 参数无效，已跳过</source>
        <translation>Altium SchLib: segment %3 of path %2 of symbol %1 has invalid values and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 路径图元 %2 的段 %3 圆弧半径量化后无效，已跳过</source>
        <translation>Altium SchLib: the arc radius of segment %3 of path %2 of symbol %1 is invalid once rounded to the grid; the segment was skipped</translation>
    </message>
    <message>
        <source>符号 %1 路径图元 %2 的段 %3 椭圆弧半径量化后无效，已跳过</source>
        <translation>Altium SchLib: the elliptical arc radii of segment %3 of path %2 of symbol %1 are invalid once rounded to the grid; the segment was skipped</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的%2，已拒绝写入</source>
        <translation>Altium SchLib: in component %1, %2; refused</translation>
    </message>
    <message>
        <source>%1超过 255 字节</source>
        <translation>%1 is longer than 255 bytes</translation>
    </message>
    <message>
        <source>%1包含 NUL 字符</source>
        <translation>%1 contains a NUL character</translation>
    </message>
    <message>
        <source>%1包含无法编码的字符</source>
        <translation>%1 has characters that cannot be encoded</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的%2包含参数分隔符或 NUL，已拒绝写入</source>
        <translation>Altium SchLib: the %2 of component %1 contains a parameter separator or NUL; refused</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的%2参数名无效: %3，已拒绝写入</source>
        <translation>Altium SchLib: component %1 has an invalid name of %2: %3; refused</translation>
    </message>
    <message>
        <source>Altium SchLib 组件名称为空，已拒绝写入</source>
        <translation>Altium SchLib: the component has no name; refused</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 名称超过 255 字节，已拒绝写入</source>
        <translation>Altium SchLib: the name of component %1 is longer than 255 bytes; refused</translation>
    </message>
    <message>
        <source>Altium SchLib 组件名称包含无法编码的字符: %1，已拒绝写入</source>
        <translation>Altium SchLib: the component name has characters that cannot be encoded: %1; refused</translation>
    </message>
    <message>
        <source>组件名称</source>
        <translation>component name</translation>
    </message>
    <message>
        <source>组件描述</source>
        <translation>component description</translation>
    </message>
    <message>
        <source>位号前缀</source>
        <translation>designator prefix</translation>
    </message>
    <message>
        <source>组件别名</source>
        <translation>component alias</translation>
    </message>
    <message>
        <source>引脚名称</source>
        <translation>pin name</translation>
    </message>
    <message>
        <source>引脚编号</source>
        <translation>pin number</translation>
    </message>
    <message>
        <source>文本内容</source>
        <translation>text content</translation>
    </message>
    <message>
        <source>文本字体名称</source>
        <translation>text font name</translation>
    </message>
    <message>
        <source>文本对齐锚点</source>
        <translation>text anchor</translation>
    </message>
    <message>
        <source>文本框内容</source>
        <translation>text frame content</translation>
    </message>
    <message>
        <source>文本框字体名称</source>
        <translation>text frame font name</translation>
    </message>
    <message>
        <source>图片文件名</source>
        <translation>image file name</translation>
    </message>
    <message>
        <source>参数值</source>
        <translation>parameter value</translation>
    </message>
    <message>
        <source>实现模型名称</source>
        <translation>implementation model name</translation>
    </message>
    <message>
        <source>实现模型类型</source>
        <translation>implementation model type</translation>
    </message>
    <message>
        <source>实现数据文件类型</source>
        <translation>implementation data file kind</translation>
    </message>
    <message>
        <source>实现数据文件实体</source>
        <translation>implementation data file entity</translation>
    </message>
    <message>
        <source>实现参数值</source>
        <translation>implementation parameter value</translation>
    </message>
    <message>
        <source>引脚映射值</source>
        <translation>pin map value</translation>
    </message>
    <message>
        <source>Altium SchLib 组件名称重复（不区分大小写）: %1，已拒绝写入</source>
        <translation>Altium SchLib: two components have the same name (ignoring case): %1; refused</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的 partCount 超出支持范围: %2，已拒绝写入</source>
        <translation>Altium SchLib: the partCount of component %1 is out of the supported range: %2; refused</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的实现参数键无效: %2，已拒绝写入</source>
        <translation>Altium SchLib: component %1 has an invalid implementation parameter key: %2; refused</translation>
    </message>
    <message>
        <source>源元数据</source>
        <translation>a source metadata entry</translation>
    </message>
    <message>
        <source>源元数据值</source>
        <translation>source metadata value</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>a parameter</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的 partCount 无效，已规范化为 1</source>
        <translation>Altium SchLib: the partCount of component %1 is invalid and was set to 1</translation>
    </message>
    <message>
        <source>引脚</source>
        <translation>a pin</translation>
    </message>
    <message>
        <source>矩形图元</source>
        <translation>a rectangle</translation>
    </message>
    <message>
        <source>圆角矩形图元</source>
        <translation>a rounded rectangle</translation>
    </message>
    <message>
        <source>线段图元</source>
        <translation>a line</translation>
    </message>
    <message>
        <source>圆弧图元</source>
        <translation>an arc</translation>
    </message>
    <message>
        <source>多边形图元</source>
        <translation>a polygon</translation>
    </message>
    <message>
        <source>椭圆图元</source>
        <translation>an ellipse</translation>
    </message>
    <message>
        <source>扇形图元</source>
        <translation>a pie</translation>
    </message>
    <message>
        <source>椭圆弧图元</source>
        <translation>an elliptical arc</translation>
    </message>
    <message>
        <source>折线图元</source>
        <translation>a polyline</translation>
    </message>
    <message>
        <source>路径图元</source>
        <translation>a path</translation>
    </message>
    <message>
        <source>Bézier 图元</source>
        <translation>a Bézier curve</translation>
    </message>
    <message>
        <source>IEEE 图元</source>
        <translation>an IEEE symbol</translation>
    </message>
    <message>
        <source>文本图元</source>
        <translation>a text</translation>
    </message>
    <message>
        <source>文本框图元</source>
        <translation>a text frame</translation>
    </message>
    <message>
        <source>图片图元</source>
        <translation>an image</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的%2 OWNERPARTID=%3 超出部件范围，已拒绝写入</source>
        <translation>Altium SchLib: OWNERPARTID=%3 of %2 in component %1 is beyond its parts; refused</translation>
    </message>
    <message>
        <source>引脚 %1 名称</source>
        <translation>the name of pin %1</translation>
    </message>
    <message>
        <source>引脚 %1 编号</source>
        <translation>the number of pin %1</translation>
    </message>
    <message>
        <source>引脚 %1 方向无效: %2</source>
        <translation>the orientation of pin %1 is invalid: %2</translation>
    </message>
    <message>
        <source>引脚 %1 电气类型无效: %2</source>
        <translation>the electrical type of pin %1 is invalid: %2</translation>
    </message>
    <message>
        <source>%1线宽索引无效: %2</source>
        <translation>line width index %2 of %1 is invalid</translation>
    </message>
    <message>
        <source>%1线型无效: %2</source>
        <translation>line style %2 of %1 is invalid</translation>
    </message>
    <message>
        <source>IEEE 图元方向无效: %1</source>
        <translation>the orientation of an IEEE symbol is invalid: %1</translation>
    </message>
    <message>
        <source>IEEE 图元符号编号无效: %1</source>
        <translation>the symbol number of an IEEE symbol is invalid: %1</translation>
    </message>
    <message>
        <source>IEEE 图元缩放因子无效: %1</source>
        <translation>the scale factor of an IEEE symbol is invalid: %1</translation>
    </message>
    <message>
        <source>文本图元方向无效: %1</source>
        <translation>the orientation of a text is invalid: %1</translation>
    </message>
    <message>
        <source>文本框图元方向无效: %1</source>
        <translation>the orientation of a text frame is invalid: %1</translation>
    </message>
    <message>
        <source>参数方向无效: %1</source>
        <translation>the orientation of a parameter is invalid: %1</translation>
    </message>
    <message>
        <source>圆角矩形圆角半径无效</source>
        <translation>the corner radius of a rounded rectangle is invalid</translation>
    </message>
    <message>
        <source>圆弧半径无效</source>
        <translation>the radius of an arc is invalid</translation>
    </message>
    <message>
        <source>椭圆半径无效</source>
        <translation>the radii of an ellipse are invalid</translation>
    </message>
    <message>
        <source>扇形半径无效</source>
        <translation>the radius of a pie is invalid</translation>
    </message>
    <message>
        <source>椭圆弧半径无效</source>
        <translation>the radii of an elliptical arc are invalid</translation>
    </message>
    <message>
        <source>矩形图元边界尺寸无效</source>
        <translation>the bounds of a rectangle are invalid</translation>
    </message>
    <message>
        <source>圆角矩形图元边界尺寸无效</source>
        <translation>the bounds of a rounded rectangle are invalid</translation>
    </message>
    <message>
        <source>线段图元长度无效</source>
        <translation>a line has no length</translation>
    </message>
    <message>
        <source>文本框边界尺寸无效</source>
        <translation>the bounds of a text frame are invalid</translation>
    </message>
    <message>
        <source>文本框文本边距无效: %1</source>
        <translation>the text margin of a text frame is invalid: %1</translation>
    </message>
    <message>
        <source>多边形顶点数量不足</source>
        <translation>a polygon has too few vertices</translation>
    </message>
    <message>
        <source>多边形顶点包含非有限坐标</source>
        <translation>a polygon has a vertex with a coordinate that is not finite</translation>
    </message>
    <message>
        <source>折线顶点数量不足</source>
        <translation>a polyline has too few vertices</translation>
    </message>
    <message>
        <source>折线顶点包含非有限坐标</source>
        <translation>a polyline has a vertex with a coordinate that is not finite</translation>
    </message>
    <message>
        <source>路径顶点数量不足</source>
        <translation>a path has too few vertices</translation>
    </message>
    <message>
        <source>路径顶点包含非有限坐标</source>
        <translation>a path has a vertex with a coordinate that is not finite</translation>
    </message>
    <message>
        <source>Bézier 控制点数量无效</source>
        <translation>a Bézier curve has an invalid number of control points</translation>
    </message>
    <message>
        <source>Bézier 控制点包含非有限坐标</source>
        <translation>a Bézier curve has a control point with a coordinate that is not finite</translation>
    </message>
    <message>
        <source>图片旋转角度无效</source>
        <translation>the rotation of an image is invalid</translation>
    </message>
    <message>
        <source>图片边界尺寸无效</source>
        <translation>the bounds of an image are invalid</translation>
    </message>
    <message>
        <source>Altium SchLib 输入组件为空，已拒绝写入</source>
        <translation>Altium SchLib: there is no component to write; refused</translation>
    </message>
    <message>
        <source>Altium SchLib 输出路径为空，已拒绝写入</source>
        <translation>Altium SchLib: the output path is empty; refused</translation>
    </message>
    <message>
        <source>Altium SchLib 无法创建复合文档：%1</source>
        <translation>Altium SchLib: cannot create the compound document: %1</translation>
    </message>
    <message>
        <source>Altium SchLib 文档结构错误：%1</source>
        <translation>Altium SchLib: error in the document structure: %1</translation>
    </message>
    <message>
        <source>Altium SchLib 写入文件失败：%1</source>
        <translation>Altium SchLib: could not write the file: %1</translation>
    </message>
    <message>
        <source>图元</source>
        <translation>a shape</translation>
    </message>
    <message>
        <source>Altium SchLib %1无效，已规范化为 %2 度</source>
        <translation>Altium SchLib: the %1 is invalid and was set to %2 degrees</translation>
    </message>
    <message>
        <source>Altium SchLib %1 OWNERPARTID=%2 无效，已规范化为 %3</source>
        <translation>Altium SchLib: OWNERPARTID=%2 of %1 is invalid and was set to %3</translation>
    </message>
    <message>
        <source>符号 %1 的 graphicOrder 不完整或包含无效引用，已回退到默认图元顺序</source>
        <translation>Altium SchLib: the graphicOrder of symbol %1 is incomplete or refers to shapes that do not exist; the shapes are written in their default order</translation>
    </message>
    <message>
        <source>Altium SchLib 文本内容为空，仍保留记录以维持记录计数</source>
        <translation>Altium SchLib: a text is empty; its record is kept so that the record count stays right</translation>
    </message>
    <message>
        <source>Altium SchLib 文本字体大小无效，已回退为默认字体大小</source>
        <translation>Altium SchLib: the font size of a text is invalid; the default size is used</translation>
    </message>
    <message>
        <source>Altium SchLib 文本字体 ID 无效，已回退为默认字体</source>
        <translation>Altium SchLib: the font ID of a text is invalid; the default font is used</translation>
    </message>
    <message>
        <source>Altium SchLib 文本对齐锚点无效: %1，已回退为 middle</source>
        <translation>Altium SchLib: the anchor of a text is invalid: %1; middle is used instead</translation>
    </message>
    <message>
        <source>Altium SchLib Bézier 图元控制点数量无效（数量为 %1），已跳过</source>
        <translation>Altium SchLib: a Bézier curve has an invalid number of control points (%1) and was skipped</translation>
    </message>
    <message>
        <source>扇形起始角度</source>
        <translation>pie start angle</translation>
    </message>
    <message>
        <source>扇形结束角度</source>
        <translation>pie end angle</translation>
    </message>
    <message>
        <source>椭圆弧起始角度</source>
        <translation>elliptical arc start angle</translation>
    </message>
    <message>
        <source>椭圆弧结束角度</source>
        <translation>elliptical arc end angle</translation>
    </message>
    <message>
        <source>圆弧起始角度</source>
        <translation>arc start angle</translation>
    </message>
    <message>
        <source>圆弧结束角度</source>
        <translation>arc end angle</translation>
    </message>
    <message>
        <source>Altium SchLib 文本框字体大小无效，已回退为默认字体大小</source>
        <translation>Altium SchLib: the font size of a text frame is invalid; the default size is used</translation>
    </message>
    <message>
        <source>Altium SchLib 文本框字体 ID 无效，已回退为默认字体</source>
        <translation>Altium SchLib: the font ID of a text frame is invalid; the default font is used</translation>
    </message>
    <message>
        <source>Altium SchLib 文本框内容为空，仍保留记录以维持记录计数</source>
        <translation>Altium SchLib: a text frame is empty; its record is kept so that the record count stays right</translation>
    </message>
    <message>
        <source>组件 %1 图片 %2 的外部文件名为空，已跳过文件引用</source>
        <translation>Altium SchLib: image %2 of component %1 has no external file name; its file link was left out</translation>
    </message>
    <message>
        <source>组件 %1 图片 %2 的嵌入数据为空，已跳过 Storage</source>
        <translation>Altium SchLib: image %2 of component %1 has no embedded data; its storage was left out</translation>
    </message>
    <message>
        <source>组件 %1 图片 %2 的嵌入文件名超过 255 字节，已跳过 Storage</source>
        <translation>Altium SchLib: the embedded file name of image %2 of component %1 is longer than 255 bytes; its storage was left out</translation>
    </message>
    <message>
        <source>组件 %1 图片 %2 的嵌入文件名无效: %3，已跳过 Storage</source>
        <translation>Altium SchLib: the embedded file name of image %2 of component %1 is invalid: %3; its storage was left out</translation>
    </message>
    <message>
        <source>组件 %1 图片 %2 的嵌入文件名 %3 重复，已改为 %4</source>
        <translation>Altium SchLib: the embedded file name %3 of image %2 of component %1 was taken and was changed to %4</translation>
    </message>
    <message>
        <source>Altium SchLib 图片 Storage 条目无效，已跳过: %1</source>
        <translation>Altium SchLib: an image storage entry is invalid and was skipped: %1</translation>
    </message>
    <message>
        <source>Altium SchLib 图片 Storage 条目过大，已跳过: %1</source>
        <translation>Altium SchLib: an image storage entry is too large and was skipped: %1</translation>
    </message>
    <message>
        <source>符号 %1 参数 %2 的位置、旋转角度或名称无效，已跳过</source>
        <translation>Altium SchLib: parameter %2 of symbol %1 has an invalid position, rotation or name and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 参数 %2 的字体大小无效，已跳过</source>
        <translation>Altium SchLib: parameter %2 of symbol %1 has an invalid font size and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 引脚 %2 的位置或长度无效，已跳过</source>
        <translation>Altium SchLib: pin %2 of symbol %1 has an invalid position or length and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 矩形图元 %2 的边界无效，已跳过</source>
        <translation>Altium SchLib: rectangle %2 of symbol %1 has invalid bounds and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 矩形图元 %2 的圆角半径无效，已钳制为非负值</source>
        <translation>Altium SchLib: rectangle %2 of symbol %1 has an invalid corner radius, which was clamped to zero or more</translation>
    </message>
    <message>
        <source>符号 %1 矩形图元 %2 的线宽无效，已跳过</source>
        <translation>Altium SchLib: rectangle %2 of symbol %1 has an invalid line width and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 圆图元 %2 的中心或线宽无效，已跳过</source>
        <translation>Altium SchLib: circle %2 of symbol %1 has an invalid center or line width and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 圆图元 %2 的半径无效，已跳过</source>
        <translation>Altium SchLib: circle %2 of symbol %1 has an invalid radius and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 圆图元 %2 半径量化后无效，已跳过</source>
        <translation>Altium SchLib: the radius of circle %2 of symbol %1 is invalid once rounded to the grid; skipped</translation>
    </message>
    <message>
        <source>符号 %1 圆弧图元 %2 的点列或线宽无效，已跳过</source>
        <translation>Altium SchLib: arc %2 of symbol %1 has invalid points or line width and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 圆弧图元 %2 三点退化，已使用安全回退圆心</source>
        <translation>Altium SchLib: the three points of arc %2 of symbol %1 make no circle; a fallback center was used</translation>
    </message>
    <message>
        <source>符号 %1 圆弧图元 %2 半径量化后无效，已跳过</source>
        <translation>Altium SchLib: the radius of arc %2 of symbol %1 is invalid once rounded to the grid; skipped</translation>
    </message>
    <message>
        <source>符号 %1 多边形图元 %2 的点列无效，已跳过</source>
        <translation>Altium SchLib: polygon %2 of symbol %1 has invalid points and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 多边形图元 %2 的线宽无效，已跳过</source>
        <translation>Altium SchLib: polygon %2 of symbol %1 has an invalid line width and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 折线图元 %2 的点列无效，已跳过</source>
        <translation>Altium SchLib: polyline %2 of symbol %1 has invalid points and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 折线图元 %2 的线宽无效，已跳过</source>
        <translation>Altium SchLib: polyline %2 of symbol %1 has an invalid line width and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 Bézier 图元 %2 的控制点参数无效（数量为 %3），已跳过</source>
        <translation>Altium SchLib: Bézier curve %2 of symbol %1 has invalid control points (%3 of them) and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 Bézier 图元 %2 的线宽无效，已跳过</source>
        <translation>Altium SchLib: Bézier curve %2 of symbol %1 has an invalid line width and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 IEEE 图形 %2 的位置无效，已跳过</source>
        <translation>Altium SchLib: IEEE symbol %2 of symbol %1 has an invalid position and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 文本图元 %2 的内容或几何参数无效，已跳过</source>
        <translation>Altium SchLib: text %2 of symbol %1 has invalid content or geometry and was skipped</translation>
    </message>
    <message>
        <source>文本图元 %1</source>
        <translation>text %1</translation>
    </message>
    <message>
        <source>符号 %1 文本框图元 %2 的几何参数无效，已跳过</source>
        <translation>Altium SchLib: text frame %2 of symbol %1 has invalid geometry and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 图片图元 %2 包含未解析的 data URL，已跳过</source>
        <translation>Altium SchLib: image %2 of symbol %1 holds a data URL that could not be read and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 图片图元 %2 的边界、线宽或资源无效，已跳过</source>
        <translation>Altium SchLib: image %2 of symbol %1 has invalid bounds, line width or data and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 椭圆图元 %2 的几何参数无效，已跳过</source>
        <translation>Altium SchLib: ellipse %2 of symbol %1 has invalid geometry and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 椭圆图元 %2 半径量化后无效，已跳过</source>
        <translation>Altium SchLib: the radii of ellipse %2 of symbol %1 are invalid once rounded to the grid; skipped</translation>
    </message>
    <message>
        <source>符号 %1 扇形图元 %2 的几何参数无效，已跳过</source>
        <translation>Altium SchLib: pie %2 of symbol %1 has invalid geometry and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 扇形图元 %2 半径量化后无效，已跳过</source>
        <translation>Altium SchLib: the radius of pie %2 of symbol %1 is invalid once rounded to the grid; skipped</translation>
    </message>
    <message>
        <source>符号 %1 椭圆弧图元 %2 的几何参数无效，已跳过</source>
        <translation>Altium SchLib: elliptical arc %2 of symbol %1 has invalid geometry and was skipped</translation>
    </message>
    <message>
        <source>符号 %1 椭圆弧图元 %2 半径量化后无效，已跳过</source>
        <translation>Altium SchLib: the radii of elliptical arc %2 of symbol %1 are invalid once rounded to the grid; skipped</translation>
    </message>
    <message>
        <source>Altium SchLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1</source>
        <translation>Altium SchLib cannot append to or update an existing library; the existing one was not overwritten: %1</translation>
    </message>
    <message>
        <source>无法创建存储: %1/%2</source>
        <translation>cannot create the storage %1/%2</translation>
    </message>
    <message>
        <source>存储路径重复: %1</source>
        <translation>the storage path is used twice: %1</translation>
    </message>
    <message>
        <source>无法写入流: %1/%2</source>
        <translation>cannot write the stream %1/%2</translation>
    </message>
    <message>
        <source>流路径重复: %1</source>
        <translation>the stream path is used twice: %1</translation>
    </message>
    <message>
        <source>无法暂存流: %1</source>
        <translation>cannot stage the stream: %1</translation>
    </message>
</context>
<context>
    <name>HorizonMessages</name>
    <message>
        <source>Horizon: 运行已停止，已结束 Python（%1，进程 %2）及其启动的进程；库保持原样</source>
        <translation>Horizon: the run stopped; Python (%1, process %2) and what it started were ended; the library was left as it was</translation>
    </message>
    <message>
        <source>Horizon: 正在等待 Python（%1，进程 %2）确认能导入 horizon 模块</source>
        <translation>Horizon: waiting for Python (%1, process %2) to show that it imports Horizon's module</translation>
    </message>
    <message>
        <source>运行已停止，检查未完成</source>
        <translation>the run stopped before the check was done</translation>
    </message>
    <message>
        <source>Horizon: 正在等待官方 %1（Python，进程 %2）完成：%3</source>
        <translation>Horizon: waiting for the official %1 (Python, process %2) to finish: %3</translation>
    </message>
    <message>
        <source>Horizon: 运行已停止，已结束 Python（%1，进程 %2）及其启动的进程；Pool %3 已写入，但尚未注册</source>
        <translation>Horizon: the run stopped; Python (%1, process %2) and what it started were ended; the pool %3 was written but not registered</translation>
    </message>
    <message>
        <source>Horizon: 没有可导出的封装</source>
        <translation>Horizon: no footprint to export</translation>
    </message>
    <message>
        <source>第 %1 个封装</source>
        <translation>footprint no. %1</translation>
    </message>
    <message>
        <source>组件</source>
        <translation>component</translation>
    </message>
    <message>
        <source>Horizon: 没有可导出的完整组件</source>
        <translation>Horizon: no complete component to export</translation>
    </message>
    <message>
        <source>Horizon: 没有可导出的符号</source>
        <translation>Horizon: no symbol to export</translation>
    </message>
    <message>
        <source>Horizon: 符号名称为空</source>
        <translation>Horizon: the symbol has no name</translation>
    </message>
    <message>
        <source>符号</source>
        <translation>symbol</translation>
    </message>
    <message>
        <source>Horizon: 组件 %1 的符号引脚编号 %2 重复，无法建立唯一 pad_map</source>
        <translation>Horizon: component %1 has symbol pin number %2 twice, so no unique pad_map can be made</translation>
    </message>
    <message>
        <source>Horizon: 组件 %1 的焊盘 %2 找不到符号引脚</source>
        <translation>Horizon: pad %2 of component %1 has no matching symbol pin</translation>
    </message>
    <message>
        <source>Horizon: 组件 %1 的符号引脚 %2 找不到对应焊盘</source>
        <translation>Horizon: symbol pin %2 of component %1 has no matching pad</translation>
    </message>
    <message>
        <source>Horizon: 组件 %1 缺少 symbol 或 footprint</source>
        <translation>Horizon: component %1 lacks its symbol or footprint</translation>
    </message>
    <message>
        <source>Horizon: KeepOut 图元不能映射为普通封装图层；仅支持区域图元的原生 keepouts：%1</source>
        <translation>Horizon: a shape on the KeepOut layer cannot go onto an ordinary package layer; only regions become native keepouts: %1</translation>
    </message>
    <message>
        <source>Horizon: 不支持的层降级为 top package：%1</source>
        <translation>Horizon: a layer without a Horizon counterpart was put on the top package layer: %1</translation>
    </message>
    <message>
        <source>Horizon: 封装 %1 的第 %2 个 %3 使用 KeepOut 层；该图元没有等价的原生 keepout 表达，已拒绝导出</source>
        <translation>Horizon: %3 no. %2 of footprint %1 is on the KeepOut layer and has no native keepout equivalent; refused</translation>
    </message>
    <message>
        <source>Horizon: 符号 %1 Part %2 的 %3 个 %4 图元暂不支持，已跳过</source>
        <translation>Horizon: %4 shapes (%3) of symbol %1, part %2, are not supported yet and were skipped</translation>
    </message>
    <message>
        <source>Horizon: 符号 %1 Part %2 的 %3 个 %4 图元使用折线/多边形近似</source>
        <translation>Horizon: %4 shapes (%3) of symbol %1, part %2, were approximated by polylines or polygons</translation>
    </message>
    <message>
        <source>%1/%2（无编号）</source>
        <translation>%1/%2 (unnumbered)</translation>
    </message>
    <message>
        <source>%1/%2（安装孔）</source>
        <translation>%1/%2 (mounting hole)</translation>
    </message>
    <message>
        <source>Horizon: %1 名称清洗后输出路径冲突：%2（%3 与 %4）</source>
        <translation>Horizon: the %1 names %3 and %4 give the same output path once cleaned: %2</translation>
    </message>
    <message>
        <source>封装</source>
        <translation>footprint</translation>
    </message>
    <message>
        <source>焊盘</source>
        <translation>pad</translation>
    </message>
    <message>
        <source>Horizon: 封装 %1 存在空焊盘编号</source>
        <translation>Horizon: footprint %1 has a pad without a number</translation>
    </message>
    <message>
        <source>Horizon: 封装 %1 存在重复焊盘编号 %2</source>
        <translation>Horizon: footprint %1 has pad number %2 twice</translation>
    </message>
    <message>
        <source>Horizon: 封装 %1 在 %2 与 %3 中的焊盘不同；同名封装只能有一种几何</source>
        <translation>Horizon: footprint %1 has different pads in %2 and %3; footprints of one name must have one geometry</translation>
    </message>
    <message>
        <source>Horizon: 封装 %1 的 3D 模型 %2 没有已加载的数据，未写入</source>
        <translation>Horizon: the 3D model %2 of footprint %1 has no loaded data and was not written</translation>
    </message>
    <message>
        <source>Horizon: 第 %1 个 3D 模型没有有效的 STEP 或 OBJ 数据</source>
        <translation>Horizon: 3D model no. %1 has no valid STEP or OBJ data</translation>
    </message>
    <message>
        <source>Horizon: 第 %1 个 3D 模型只有 OBJ 数据；当前 Horizon 仅支持 STEP 模型</source>
        <translation>Horizon: 3D model no. %1 has OBJ data only; Horizon supports STEP models only</translation>
    </message>
    <message>
        <source>Horizon: 无法提交 3D 模型文件：%1</source>
        <translation>Horizon: cannot commit the 3D model file: %1</translation>
    </message>
    <message>
        <source>Horizon: IR 未提供圆角半径，Pad %1 按 rectangle 输出</source>
        <translation>Horizon: the corner radius of pad %1 is unknown; it was written as a rectangle</translation>
    </message>
    <message>
        <source>Horizon: Pad %1 的自定义形状缺少至少 3 个顶点</source>
        <translation>Horizon: the custom shape of pad %1 has fewer than 3 vertices</translation>
    </message>
    <message>
        <source>Horizon: Pad %1 的自定义轮廓已写入 padstack polygon</source>
        <translation>Horizon: the custom outline of pad %1 was written as a padstack polygon</translation>
    </message>
    <message>
        <source>Horizon: 文件提交失败：%1</source>
        <translation>Horizon: could not commit the file: %1</translation>
    </message>
    <message>
        <source>Horizon: 无法写入文件：%1</source>
        <translation>Horizon: cannot write the file: %1</translation>
    </message>
    <message>
        <source>Horizon: 无法创建 Pool 目录：%1</source>
        <translation>Horizon: cannot create the pool folder: %1</translation>
    </message>
    <message>
        <source>PoolManager 注册</source>
        <translation>PoolManager registration</translation>
    </message>
    <message>
        <source>Horizon: %1 指定的 Python（%2）无法导入 horizon 模块：%3</source>
        <translation>Horizon: the Python named by %1 (%2) cannot import the horizon module: %3</translation>
    </message>
    <message>
        <source>Horizon: 没有能导入 horizon 模块的 Python（已试 %1）；请安装 Horizon EDA 的 Python 模块，或用环境变量 %2 指定带此模块的解释器</source>
        <translation>Horizon: no Python can import the horizon module (tried %1); install the Python module of Horizon EDA, or name an interpreter that has it in the environment variable %2</translation>
    </message>
    <message>
        <source>Horizon: 无法读取 pool.json：%1</source>
        <translation>Horizon: cannot read pool.json: %1</translation>
    </message>
    <message>
        <source>Horizon: %1 前缺少 pool.json：%2</source>
        <translation>Horizon: pool.json is missing before %1: %2</translation>
    </message>
    <message>
        <source>Horizon: %1 无法启动官方 Python binding（%2）：%3</source>
        <translation>Horizon: %1 cannot start Horizon's Python binding (%2): %3</translation>
    </message>
    <message>
        <source>Horizon: 官方 %1 已取消：%2</source>
        <translation>Horizon: %1 of Horizon was cancelled: %2</translation>
    </message>
    <message>
        <source>Horizon: 官方 %1 超时：%2</source>
        <translation>Horizon: %1 of Horizon timed out: %2</translation>
    </message>
    <message>
        <source>Horizon: 官方 %1 失败：%2</source>
        <translation>Horizon: %1 of Horizon failed: %2</translation>
    </message>
    <message>
        <source>Horizon: 官方 PoolUpdater 未生成有效 pool.db：%1</source>
        <translation>Horizon: Horizon's PoolUpdater made no valid pool.db: %1</translation>
    </message>
    <message>
        <source>Horizon: Pool 注册前缺少有效 pool.db：%1</source>
        <translation>Horizon: there is no valid pool.db to register the pool: %1</translation>
    </message>
    <message>
        <source>Horizon: Pool 已注册；已运行的 Horizon 不会通过外部接口自动刷新，请手动重新加载或重启 Horizon</source>
        <translation>Horizon: the pool is registered; a Horizon already running does not reload it by itself, so reload it or restart Horizon</translation>
    </message>
    <message>
        <source>Horizon: 未直接表达的引脚电气类型降级为 passive：%1</source>
        <translation>Horizon: a pin's electrical type has no Horizon counterpart and was written as passive: %1</translation>
    </message>
    <message>
        <source>Horizon: Power 引脚降级为 power_input：%1</source>
        <translation>Horizon: a power pin was written as power_input: %1</translation>
    </message>
    <message>
        <source>Horizon: 未知引脚电气类型：%1</source>
        <translation>Horizon: unknown electrical type of a pin: %1</translation>
    </message>
    <message>
        <source>Horizon: 符号 %1 Part %2 存在空引脚编号</source>
        <translation>Horizon: part %2 of symbol %1 has a pin without a number</translation>
    </message>
    <message>
        <source>程序无法启动：%1</source>
        <translation>the program could not be started: %1</translation>
    </message>
    <message>
        <source>程序异常终止</source>
        <translation>the program crashed</translation>
    </message>
    <message>
        <source>程序没有及时响应</source>
        <translation>the program did not respond in time</translation>
    </message>
    <message>
        <source>无法与程序交换数据</source>
        <translation>data could not be exchanged with the program</translation>
    </message>
    <message>
        <source>程序以退出码 %1 结束</source>
        <translation>the program ended with exit code %1</translation>
    </message>
    <message>
        <source>程序失败，原因不明</source>
        <translation>the program failed for an unknown reason</translation>
    </message>
    <message>
        <source>没有指定程序</source>
        <translation>no program is named</translation>
    </message>
</context>
<context>
    <name>CommitMessages</name>
    <message>
        <source>%1 是%2，不是锁文件：请将它移走后重试</source>
        <translation>%1 is %2, not a lock file: move it away and try again</translation>
    </message>
    <message>
        <source>进程未知</source>
        <translation>process unknown</translation>
    </message>
    <message>
        <source>正在等待转换到 %1 的运行（%2）完成其提交</source>
        <translation>Waiting for the conversion into %1 (%2) to finish its commit</translation>
    </message>
    <message>
        <source>已停止等待转换到 %1 的运行（%2）：它的提交保持原样，由那个转换或之后的启动完成</source>
        <translation>Stopped waiting for the conversion into %1 (%2): its commit was left as it was, for that conversion or a later start to finish</translation>
    </message>
    <message>
        <source>正在等待持有 KiCad 库表 %1 的转换（%2）放开它</source>
        <translation>Waiting for the conversion that holds the KiCad library table %1 (%2) to let it go</translation>
    </message>
    <message>
        <source>已停止等待 KiCad 库表 %1（由 %2 持有）：库表保持原样</source>
        <translation>Stopped waiting for the KiCad library table %1 (held by %2): the table was left as it was</translation>
    </message>
    <message>
        <source>正在等待向 LibrePCB 项目库 %1 添加元件的转换（%2）完成</source>
        <translation>Waiting for the conversion that adds to the LibrePCB project library %1 (%2) to finish</translation>
    </message>
    <message>
        <source>已停止等待 LibrePCB 项目库 %1（%2 正在向其添加元件）：项目库保持原样</source>
        <translation>Stopped waiting for the LibrePCB project library %1 (%2 is adding to it): the project library was left as it was</translation>
    </message>
    <message>
        <source>%1 不是文件、文件夹或链接，无法复制</source>
        <translation>%1 is no file, folder or link and cannot be copied</translation>
    </message>
    <message>
        <source>进程 %1</source>
        <translation>process %1</translation>
    </message>
    <message>
        <source>主机“%2”上的进程 %1</source>
        <translation>process %1 on host &quot;%2&quot;</translation>
    </message>
    <message>
        <source>本机另一个进程命名空间中的转换</source>
        <translation>a conversion in another process namespace of this computer</translation>
    </message>
    <message>
        <source>本机另一个进程命名空间中的转换（主机“%1”）</source>
        <translation>a conversion in another process namespace of this computer (host &quot;%1&quot;)</translation>
    </message>
    <message>
        <source>主机“%1”上位于独立进程命名空间中的转换</source>
        <translation>a conversion in a process namespace of its own on host &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1 挡住了去路</source>
        <translation>%1 is in the way</translation>
    </message>
    <message>
        <source>%1 不见了</source>
        <translation>%1 is missing</translation>
    </message>
    <message>
        <source>无法写入 %1：%2 中记录的转换尚未完成，且写入相同的库；未做任何更改</source>
        <translation>Cannot write into %1: the conversion recorded in %2 has not finished and writes the same libraries; nothing was changed</translation>
    </message>
    <message>
        <source>无法添加到 %1：另一个转换在本次转换期间更改了它（%2）；未做任何更改</source>
        <translation>Cannot add to %1, which another conversion changed while this one ran: %2; nothing was changed</translation>
    </message>
    <message>
        <source>无法在备份文件夹 %1 中备份：%2</source>
        <translation>Cannot make a backup in the backup folder %1: %2</translation>
    </message>
    <message>
        <source>没有要提交的内容</source>
        <translation>Nothing to commit</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1：%2</source>
        <translation>Cannot create the folder %1: %2</translation>
    </message>
    <message>
        <source>拒绝写入：%1</source>
        <translation>Refusing to write: %1</translation>
    </message>
    <message>
        <source>本次转换暂停的时间超过了其锁的有效期，另一个转换将其视为已结束的转换；%1 中未做任何更改</source>
        <translation>This conversion was stopped for longer than its lock lasts, and another conversion took it for one that had ended; nothing was changed in %1</translation>
    </message>
    <message>
        <source>另一个运行接管了本次运行的锁，以及它所更改的内容</source>
        <translation>another run took the lock of this one over, and with it what it changes</translation>
    </message>
    <message>
        <source>%1 已被另一种类型的条目占用</source>
        <translation>%1 is taken by an entry of another kind</translation>
    </message>
    <message>
        <source>无法将新库可靠地写入 %1：%2</source>
        <translation>Cannot make the new libraries durable in %1: %2</translation>
    </message>
    <message>
        <source>无法写入备份文件夹 %1：%2</source>
        <translation>Cannot write into the backup folder %1: %2</translation>
    </message>
    <message>
        <source>无法在 %1 中备份：%2</source>
        <translation>Cannot make a backup in %1: %2</translation>
    </message>
    <message>
        <source>无法写入输出文件夹 %1：%2</source>
        <translation>Cannot write into the output folder %1: %2</translation>
    </message>
    <message>
        <source>无法添加到 %1：另一个转换在本次转换期间更改了它；未做任何更改</source>
        <translation>Cannot add to %1, which another conversion changed while this one ran; nothing was changed</translation>
    </message>
    <message>
        <source>无法将新的 %1 放到位：%2</source>
        <translation>Cannot put the new %1 in place: %2</translation>
    </message>
    <message>
        <source>本次转换暂停的时间超过了它的锁的期限，另一个转换接手了它的提交；那个转换尚未完成提交，下次启动时会完成它：%1</source>
        <translation>This conversion was stopped for longer than its lock lasts, and another conversion took its commit over; that one has not finished it yet, and the next start finishes it: %1</translation>
    </message>
    <message>
        <source>本次转换暂停的时间超过了它的锁的期限，另一个转换完成了它的提交：%3 中的 %2 个路径里有 %1 个保存着本次转换写入的内容，其余的由那个转换列出</source>
        <translation>This conversion was stopped for longer than its lock lasts, and another conversion finished its commit: %1 of %2 paths in %3 hold what this one wrote, and that conversion named the others</translation>
    </message>
    <message>
        <source>通往最终路径的途中有符号链接：%1</source>
        <translation>symbolic link on the way to the final path: %1</translation>
    </message>
    <message>
        <source>最终路径在输出文件夹之外：%1</source>
        <translation>final path outside the output root: %1</translation>
    </message>
    <message>
        <source>路径不是规范的绝对路径：%1</source>
        <translation>path not absolute and clean: %1</translation>
    </message>
    <message>
        <source>意外的备份路径：%1</source>
        <translation>unexpected backup path: %1</translation>
    </message>
    <message>
        <source>临时路径在暂存文件夹之外：%1</source>
        <translation>temp path outside the staging folder: %1</translation>
    </message>
    <message>
        <source>无法在 %2 中保留 %1 的备份：%3</source>
        <translation>Cannot keep a backup of %1 in %2: %3</translation>
    </message>
    <message>
        <source>备份路径已被占用</source>
        <translation>the backup path is taken</translation>
    </message>
    <message>
        <source>它的暂存文件夹正在使用中</source>
        <translation>its staging folder is in use</translation>
    </message>
    <message>
        <source>暂存的文件 %1 不见了</source>
        <translation>The staged file %1 is missing</translation>
    </message>
    <message>
        <source>转换在提交库之前已取消</source>
        <translation>The run was cancelled before its libraries were committed</translation>
    </message>
    <message>
        <source>输出文件夹不安全：%1</source>
        <translation>unsafe output root: %1</translation>
    </message>
    <message>
        <source>备份集不安全：%1</source>
        <translation>unsafe backup set: %1</translation>
    </message>
    <message>
        <source>它的记录无法读取</source>
        <translation>its record cannot be read</translation>
    </message>
    <message>
        <source>正在等待持有 %1 中备份集计数器的转换（%2）放开它</source>
        <translation>Waiting for the conversion that holds the counter of the backup sets in %1 (%2) to let it go</translation>
    </message>
    <message>
        <source>已停止等待 %1 中备份集的计数器（由 %2 持有）：这次提交的备份集未编号，按其时间排序</source>
        <translation>Stopped waiting for the counter of the backup sets in %1 (held by %2): this commit's backup set was left unnumbered and is ordered by its time</translation>
    </message>
    <message>
        <source>已停止等待 %1 中备份集的计数器（由 %2 持有）：这次启动的运行时间未记录</source>
        <translation>Stopped waiting for the counter of the backup sets in %1 (held by %2): this start's running time was not recorded</translation>
    </message>
    <message>
        <source>正在等待 %1 所在文件系统的时钟走动</source>
        <translation>Waiting for the clock of the file system of %1 to tick</translation>
    </message>
    <message>
        <source>已停止等待 %1 所在文件系统的时钟：按其条目描述它</source>
        <translation>Stopped waiting for the clock of the file system of %1: it is described by its entries</translation>
    </message>
    <message>
        <source>正在等待另一个启动（%2）完成对 %1 中备份的恢复</source>
        <translation>Waiting for another start (%2) to finish recovering the backups in %1</translation>
    </message>
    <message>
        <source>已停止等待另一个启动（%2）恢复 %1 中的备份：这次启动没有恢复它们</source>
        <translation>Stopped waiting for another start (%2) recovering the backups in %1: this start did not recover them</translation>
    </message>
</context>
<context>
    <name>CacheMessages</name>
    <message>
        <source>%1 是%2，不是锁文件：无法锁定元件缓存 %3，本次更改没有进行。请将它移走后重试。</source>
        <translation>%1 is %2, not a lock file: the component cache %3 cannot be locked, and this change was not made. Move it away and try again.</translation>
    </message>
    <message>
        <source>再次读取时，%1 的缓存 CAD 数据没有给出符号</source>
        <translation>The cached CAD data of %1 gave no symbol when read again</translation>
    </message>
    <message>
        <source>再次读取时，%1 的缓存 CAD 数据没有给出封装</source>
        <translation>The cached CAD data of %1 gave no footprint when read again</translation>
    </message>
    <message>
        <source>%1 的缓存 CAD 数据在转换期间已更改或丢失；请重新转换该元器件</source>
        <translation>The cached CAD data of %1 changed or went missing during the conversion; convert the part again</translation>
    </message>
    <message>
        <source>无法再次读取 %1 的缓存 CAD 数据</source>
        <translation>The cached CAD data of %1 cannot be read again</translation>
    </message>
    <message>
        <source>CAD 数据请求失败</source>
        <translation>CAD request failed</translation>
    </message>
    <message>
        <source>无法解析 CAD 数据应答的 JSON</source>
        <translation>Failed to parse CAD response JSON</translation>
    </message>
    <message>
        <source>API 返回了失败</source>
        <translation>API returned success=false</translation>
    </message>
    <message>
        <source>API 应答缺少结果字段</source>
        <translation>API response missing result field</translation>
    </message>
    <message>
        <source>CAD 数据为空</source>
        <translation>Empty CAD data</translation>
    </message>
    <message>
        <source>无法从 EasyEDA JSON 中解析符号数据</source>
        <translation>Failed to parse Symbol data from EasyEDA JSON</translation>
    </message>
    <message>
        <source>无法从 EasyEDA JSON 中解析封装数据（库可能已损坏）</source>
        <translation>Failed to parse Footprint data from EasyEDA JSON (Library might be corrupted)</translation>
    </message>
    <message>
        <source>正在等待另一个程序完成对元件缓存 %1 的更改</source>
        <translation>Waiting for another program to finish its change of the component cache %1</translation>
    </message>
    <message>
        <source>已停止等待另一个程序对元件缓存 %1 的更改：本次更改没有进行</source>
        <translation>Stopped waiting for another program's change of the component cache %1: this change was not made</translation>
    </message>
    <message>
        <source>正在等待本程序对元件缓存 %1 的另一项更改完成</source>
        <translation>Waiting for another change of the component cache %1 in this program to finish</translation>
    </message>
    <message>
        <source>已停止等待本程序对元件缓存 %1 的另一项更改：本次更改没有进行</source>
        <translation>Stopped waiting for another change of the component cache %1 in this program: this change was not made</translation>
    </message>
</context>
<context>
    <name>ExportServiceMessages</name>
    <message>
        <source>%1 是%2，不是锁文件：无法锁定库“%3”（%4），未做任何更改。请将它移走后重试。</source>
        <translation>%1 is %2, not a lock file: library &quot;%3&quot; in %4 cannot be locked, and nothing was changed. Move it away and run again.</translation>
    </message>
    <message>
        <source>%1 是%2，不是普通文件，没有读取它</source>
        <translation>%1 is %2, not a regular file, and was not read</translation>
    </message>
    <message>
        <source>一个 FIFO（命名管道）</source>
        <translation>a FIFO (named pipe)</translation>
    </message>
    <message>
        <source>一个套接字</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>一个设备文件</source>
        <translation>a device file</translation>
    </message>
    <message>
        <source>一个文件夹</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>一个符号链接</source>
        <translation>a symbolic link</translation>
    </message>
    <message>
        <source>一个特殊文件</source>
        <translation>a special file</translation>
    </message>
    <message>
        <source>%1 不是文件、文件夹或链接，无法复制</source>
        <translation>%1 is no file, folder or link and cannot be copied</translation>
    </message>
    <message>
        <source>不是元素文件夹：%1</source>
        <translation>not an element folder: %1</translation>
    </message>
    <message>
        <source>本次转换的库已经提交</source>
        <translation>The libraries of this run were already committed</translation>
    </message>
    <message>
        <source>转换在提交库之前已取消</source>
        <translation>The run was cancelled before its libraries were committed</translation>
    </message>
    <message>
        <source>未写入：此元器件在本次转换的另一个库中失败，而一个库只与其他库一同写入</source>
        <translation>Not written: the part failed in another library of this run, and a library is written only with the others</translation>
    </message>
    <message>
        <source>管理员可以删除它</source>
        <translation>an administrator can</translation>
    </message>
    <message>
        <source>它属于账户“%1”：该账户或管理员可以删除它</source>
        <translation>it belongs to the account &quot;%1&quot;: that account or an administrator can</translation>
    </message>
    <message>
        <source>库“%1”（%2）被 %3 锁定，这是本账户无法读取的锁文件（%4）；未做任何更改。如果没有转换在运行，请删除该文件（%5）后重试。</source>
        <translation>Library &quot;%1&quot; in %2 is locked by %3, a lock file this account cannot read (%4); nothing was changed. If no conversion is running, delete that file (%5) and run again.</translation>
    </message>
    <message>
        <source>库“%1”（%2）被 %3 锁定，这个锁文件没有指明任何转换，且无法删除（%4）；未做任何更改。请删除该文件后重试。</source>
        <translation>Library &quot;%1&quot; in %2 is locked by %3, a lock file that names no conversion and cannot be removed (%4); nothing was changed. Delete that file and run again.</translation>
    </message>
    <message>
        <source>库“%1”（%2）正在被另一个转换写入（锁文件 %3）；未做任何更改。请在它完成后重试。</source>
        <translation>Library &quot;%1&quot; in %2 is being written by another conversion (lock file %3); nothing was changed. Run again when it has finished.</translation>
    </message>
    <message>
        <source>库“%1”（%2）被 %3 锁定，这是一个已结束的转换的锁文件（%4 已不再持有它），且无法删除：%5。未做任何更改。请删除该文件（%6）后重试。</source>
        <translation>Library &quot;%1&quot; in %2 is locked by %3, the lock file of a conversion that has ended (%4 holds it no longer), and it cannot be removed: %5. Nothing was changed. Delete that file (%6) and run again.</translation>
    </message>
    <message>
        <source>库“%1”（%2）被 %3 锁定（锁文件 %4）；未做任何更改。本机无法判断该进程是否仍在运行：如果 %5 上没有转换在运行，请删除该锁文件后重试。</source>
        <translation>Library &quot;%1&quot; in %2 is locked by %3 (lock file %4); nothing was changed. This computer cannot tell whether that process still runs: if no conversion is running on %5, delete the lock file and run again.</translation>
    </message>
    <message>
        <source>库“%1”（%2）正在被另一个转换写入（%3）；未做任何更改。请在它完成后重试。</source>
        <translation>Library &quot;%1&quot; in %2 is being written by another conversion (%3); nothing was changed. Run again when it has finished.</translation>
    </message>
    <message>
        <source>仅导出了 %2 张预览图中的 %1 张</source>
        <translation>Partial export failure: %1 of %2 images exported</translation>
    </message>
    <message>
        <source>无法写入 %1 3D 模型：%2</source>
        <translation>Failed to write the %1 model: %2</translation>
    </message>
    <message>
        <source>没有 3D 模型 UUID，已跳过</source>
        <translation>3D model UUID not available, skipped</translation>
    </message>
    <message>
        <source>3D 模型 UUID 无效</source>
        <translation>Invalid 3D model UUID</translation>
    </message>
    <message>
        <source>3D 模型的 UUID 为空</source>
        <translation>UUID is empty</translation>
    </message>
    <message>
        <source>3D 模型的 UUID 格式不对</source>
        <translation>UUID is malformed</translation>
    </message>
    <message>
        <source>无法下载 3D 模型 %1（%2）：%3</source>
        <translation>Download failed for %1 (%2): %3</translation>
    </message>
    <message>
        <source>服务器上没有这个 3D 模型，HTTP 状态码 404</source>
        <translation>the server has no such 3D model, HTTP status 404</translation>
    </message>
    <message>
        <source>无法下载用于 WRL 导出的 OBJ 数据</source>
        <translation>Failed to download OBJ data for WRL export</translation>
    </message>
    <message>
        <source>下载的 OBJ 数据没有可用的几何图形</source>
        <translation>Downloaded OBJ data has no usable geometry</translation>
    </message>
    <message>
        <source>用于 WRL 导出的 OBJ 数据为空</source>
        <translation>OBJ data is empty for WRL export</translation>
    </message>
    <message>
        <source>%1：已替换库中不属于任何元器件的符号 %2；原来的库在 %3 中保留三天（或直到它有三个更新的备份）</source>
        <translation>%1: replaced symbol %2 of the library, which belongs to no part; the earlier library is kept for three days in %3 (or until three newer backups of it are made)</translation>
    </message>
    <message>
        <source>%1：已替换库中没有符号使用的封装 %2；原来的封装在 %3 中保留三天（或直到该库有三个更新的备份）</source>
        <translation>%1: replaced footprint %2 of the library, which no symbol of it uses; the earlier one is kept for three days in %3 (or until three newer backups of the library are made)</translation>
    </message>
    <message>
        <source>%1：已替换库中不属于任何元器件的 3D 模型 %2；原来的文件在 %3 中保留三天（或直到该库有三个更新的备份）</source>
        <translation>%1: replaced the 3D model %2 of the library, which belongs to no part; the earlier file is kept for three days in %3 (or until three newer backups of the library are made)</translation>
    </message>
    <message>
        <source>本次转换替换的库 %1 中文件的原有版本在 %2 中保留三天（或直到它有三个更新的备份）</source>
        <translation>The previous versions of the files this run replaced in the library %1 are kept for three days in %2 (or until three newer backups of it are made)</translation>
    </message>
    <message>
        <source>原来的库 %1 在 %2 中保留三天（或直到它有三个更新的备份）</source>
        <translation>The previous library %1 is kept for three days in %2 (or until three newer backups of it are made)</translation>
    </message>
    <message>
        <source>已替换现有的库 %1（此格式无法合并）；原来的库在 %2 中保留三天（或直到它有三个更新的备份）</source>
        <translation>Replaced the existing library %1 (this format cannot be merged); the previous one is kept for three days in %2 (or until three newer backups of it are made)</translation>
    </message>
    <message>
        <source>符号库导出失败：%1</source>
        <translation>Failed to export symbol library: %1</translation>
    </message>
    <message>
        <source>封装库导出失败：%1</source>
        <translation>Failed to export footprint library: %1</translation>
    </message>
    <message>
        <source>预加载后没有可导出的元器件</source>
        <translation>No exportable components after preload</translation>
    </message>
    <message>
        <source>无法写入 %1 的调试数据 %2</source>
        <translation>Could not write the debug data of %1 to %2</translation>
    </message>
    <message>
        <source>正在等待 %1 的另一个写入者放开它</source>
        <translation>Waiting for another writer of %1 to let it go</translation>
    </message>
    <message>
        <source>已停止等待 %1 的另一个写入者：该文件未写入</source>
        <translation>Stopped waiting for another writer of %1: the file was not written</translation>
    </message>
    <message>
        <source>无法写入 %1 的调试数据 %2：另一个写入者一直持有它的锁</source>
        <translation>Could not write the debug data of %1 to %2: another writer held its lock throughout</translation>
    </message>
    <message>
        <source>未写入 %1 的调试数据 %2：运行已停止</source>
        <translation>The debug data of %1 was not written to %2: the run stopped</translation>
    </message>
</context>
<context>
    <name>NetworkMessages</name>
    <message>
        <source>正在等待 %2 发来元器件 %1 的数据手册</source>
        <translation>Waiting for %2 to send the datasheet of part %1</translation>
    </message>
    <message>
        <source>已停止等待元器件 %1 的数据手册（来自 %2）：该数据手册未写入</source>
        <translation>Stopped waiting for the datasheet of part %1 (from %2): the datasheet was not written</translation>
    </message>
    <message>
        <source>正在等待 %2 发来元器件 %1 的第 %3 张预览图</source>
        <translation>Waiting for %2 to send preview image %3 of part %1</translation>
    </message>
    <message>
        <source>已停止等待元器件 %1 的第 %3 张预览图（来自 %2）：该预览图未写入</source>
        <translation>Stopped waiting for preview image %3 of part %1 (from %2): the preview image was not written</translation>
    </message>
    <message>
        <source>正在等待 %2 发来元器件 %1 的 CAD 数据</source>
        <translation>Waiting for %2 to send the CAD data of part %1</translation>
    </message>
    <message>
        <source>已停止等待元器件 %1 的 CAD 数据（来自 %2）：该元器件未转换</source>
        <translation>Stopped waiting for the CAD data of part %1 (from %2): the part was not converted</translation>
    </message>
    <message>
        <source>正在等待 %3 发来元器件 %1 的 3D 模型（%2）</source>
        <translation>Waiting for %3 to send the 3D model (%2) of part %1</translation>
    </message>
    <message>
        <source>已停止等待元器件 %1 的 3D 模型（%2，来自 %3）：该模型未写入</source>
        <translation>Stopped waiting for the 3D model (%2, from %3) of part %1: the model was not written</translation>
    </message>
    <message>
        <source>没有网络管理器</source>
        <translation>Network manager is null</translation>
    </message>
    <message>
        <source>重定向到不允许的地址：%1</source>
        <translation>Redirect to disallowed URL: %1</translation>
    </message>
    <message>
        <source>回答过大：%1 字节（上限 %2）</source>
        <translation>Response too large: %1 bytes (limit %2)</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Timeout</translation>
    </message>
    <message>
        <source>网络错误，无法连接到服务，请检查网络后重试：%1</source>
        <translation>Network error, the service cannot be reached; check the connection and retry: %1</translation>
    </message>
    <message>
        <source>访问被禁止：服务器拒绝了请求，可能是在限制请求的次数，请稍后再试（%1）</source>
        <translation>Access forbidden; the server refused the request and may be limiting requests, try again later (%1)</translation>
    </message>
    <message>
        <source>服务器回答 HTTP %1：%2</source>
        <translation>HTTP %1: %2</translation>
    </message>
    <message>
        <source>解压后的回答过大：%1 字节（上限 %2）</source>
        <translation>Decompressed response too large: %1 bytes (limit %2)</translation>
    </message>
    <message>
        <source>gzip 解压失败</source>
        <translation>Gzip decompression failed</translation>
    </message>
    <message>
        <source>无法解压服务器以 %1 压缩的回答</source>
        <translation>The server's %1-compressed answer could not be decompressed</translation>
    </message>
    <message>
        <source>网络客户端已关闭：程序正在退出</source>
        <translation>Network client closed: the program is shutting down</translation>
    </message>
    <message>
        <source>拒绝阻塞的请求：它在网络线程上发出，在那里永远无法完成</source>
        <translation>Blocking request refused: made on the network thread, where it could never finish</translation>
    </message>
    <message>
        <source>网络客户端已关闭</source>
        <translation>Network client closed</translation>
    </message>
    <message>
        <source>地址无效：%1</source>
        <translation>Invalid URL: %1</translation>
    </message>
    <message>
        <source>地址必须使用 https，而不是：%1</source>
        <translation>URL scheme must be https, got: %1</translation>
    </message>
    <message>
        <source>地址不得含有用户信息</source>
        <translation>URL must not contain user information</translation>
    </message>
    <message>
        <source>地址的主机“%1”不在任何已知的允许列表中</source>
        <translation>URL host '%1' is not in any known allowlist</translation>
    </message>
    <message>
        <source>地址的主机“%1”不允许用于资源类型 %2</source>
        <translation>URL host '%1' is not allowed for resource type %2</translation>
    </message>
</context>
<context>
    <name>WindowWork</name>
    <message>
        <source>正在完成被中断的转换留下的提交...</source>
        <translation>Finishing the commits that interrupted conversions left...</translation>
    </message>
    <message>
        <source>正在按磁盘上限整理元件缓存...</source>
        <translation>Trimming the component cache to its disk limit...</translation>
    </message>
    <message>
        <source>正在将元件缓存移入回收站...</source>
        <translation>Moving the component cache to the trash...</translation>
    </message>
</context>
</TS>
