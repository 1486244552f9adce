<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>BomParser</name>
    <message>
        <source>它的文本中含有无法读取的实体引用 &amp;%1; (文件中没有声明它)，读取时缺了它的文本就不是文件中的文本</source>
        <translation>它的文本中含有无法读取的实体引用 &amp;%1; (文件中没有声明它)，读取时缺了它的文本就不是文件中的文本</translation>
    </message>
    <message>
        <source>共享字符串 (%1) 无法读取: %2</source>
        <translation>共享字符串 (%1) 无法读取: %2</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 无法读取: %3</source>
        <translation>工作表 &quot;%1&quot; (%2) 无法读取: %3</translation>
    </message>
    <message>
        <source>共享字符串 (%1) 超过 %2 MiB</source>
        <translation>共享字符串 (%1) 超过 %2 MiB</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 超过 %3 MiB</source>
        <translation>工作表 &quot;%1&quot; (%2) 超过 %3 MiB</translation>
    </message>
    <message>
        <source>共享字符串 (%1) 第 %2 项无法读取: %3</source>
        <translation>共享字符串 (%1) 第 %2 项无法读取: %3</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 在第一行之前无法读取: %3</source>
        <translation>工作表 &quot;%1&quot; (%2) 在第一行之前无法读取: %3</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 第 %3 行无法读取: %4</source>
        <translation>工作表 &quot;%1&quot; (%2) 第 %3 行无法读取: %4</translation>
    </message>
    <message>
        <source>共享字符串 (%1) 不在文件中</source>
        <translation>共享字符串 (%1) 不在文件中</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 不在文件中</source>
        <translation>工作表 &quot;%1&quot; (%2) 不在文件中</translation>
    </message>
    <message>
        <source>共享字符串索引 &quot;%1&quot; 不是非负整数</source>
        <translation>共享字符串索引 &quot;%1&quot; 不是非负整数</translation>
    </message>
    <message>
        <source>共享字符串索引 %1 超出共享字符串表 (共 %2 项)</source>
        <translation>共享字符串索引 %1 超出共享字符串表 (共 %2 项)</translation>
    </message>
    <message>
        <source>它引用共享字符串，但工作簿中没有共享字符串</source>
        <translation>它引用共享字符串，但工作簿中没有共享字符串</translation>
    </message>
    <message>
        <source>它是可能给出元器件编号的公式，但文件中没有保存公式的结果；%1</source>
        <translation>它是可能给出元器件编号的公式，但文件中没有保存公式的结果；%1</translation>
    </message>
    <message>
        <source>它是可能给出元器件编号的公式，而工作簿要求在打开时重新计算，因此文件中保存的结果不可信；%1</source>
        <translation>它是可能给出元器件编号的公式，而工作簿要求在打开时重新计算，因此文件中保存的结果不可信；%1</translation>
    </message>
    <message>
        <source>它是可能给出元器件编号的公式，而文件中为它保存的结果 &quot;%1&quot; 不是这个公式能给出的值，不可能是它的结果；%2</source>
        <translation>它是可能给出元器件编号的公式，而文件中为它保存的结果 &quot;%1&quot; 不是这个公式能给出的值，不可能是它的结果；%2</translation>
    </message>
    <message>
        <source>请在电子表格程序中重新计算全部公式后保存该工作簿 (LibreOffice: 数据 ▸ 计算 ▸ 无条件重新计算，即 Data ▸ Calculate ▸ Recalculate Hard)</source>
        <translation>请在电子表格程序中重新计算全部公式后保存该工作簿 (LibreOffice: 数据 ▸ 计算 ▸ 无条件重新计算，即 Data ▸ Calculate ▸ Recalculate Hard)</translation>
    </message>
    <message>
        <source>它的值中含有元素 &lt;%1&gt;，而单元格的值只能是文本</source>
        <translation>它的值中含有元素 &lt;%1&gt;，而单元格的值只能是文本</translation>
    </message>
    <message>
        <source>它的文本长于 %1 MiB，远长于任何含有元器件编号的文本</source>
        <translation>它的文本长于 %1 MiB，远长于任何含有元器件编号的文本</translation>
    </message>
    <message>
        <source>工作簿各部分解压后合计超过 %1 MiB</source>
        <translation>工作簿各部分解压后合计超过 %1 MiB</translation>
    </message>
    <message>
        <source>无法打开文件: %1</source>
        <translation>无法打开文件: %1</translation>
    </message>
    <message>
        <source>文件是空的</source>
        <translation>文件是空的</translation>
    </message>
    <message>
        <source>文件不完整: 缺少 ZIP 压缩包末尾的目录，文件被截断或末尾已损坏</source>
        <translation>文件不完整: 缺少 ZIP 压缩包末尾的目录，文件被截断或末尾已损坏</translation>
    </message>
    <message>
        <source>它不是 ZIP 压缩包，而 .xlsx 工作簿都是</source>
        <translation>它不是 ZIP 压缩包，而 .xlsx 工作簿都是</translation>
    </message>
    <message>
        <source>它是旧的二进制 Excel 格式 (.xls)，无法读取；请另存为 .xlsx</source>
        <translation>它是旧的二进制 Excel 格式 (.xls)，无法读取；请另存为 .xlsx</translation>
    </message>
    <message>
        <source>压缩包中没有 %1</source>
        <translation>压缩包中没有 %1</translation>
    </message>
    <message>
        <source>%1 无法读取: %2</source>
        <translation>%1 无法读取: %2</translation>
    </message>
    <message>
        <source>工作表 &quot;%1&quot; (%2) 单元格 %3 无法读取: %4</source>
        <translation>工作表 &quot;%1&quot; (%2) 单元格 %3 无法读取: %4</translation>
    </message>
</context>
<context>
    <name>XlsxDocument</name>
    <message>
        <source>以压缩方法 %1 (%2) 打包，本程序无法解压这种方法</source>
        <translation>以压缩方法 %1 (%2) 打包，本程序无法解压这种方法</translation>
    </message>
    <message>
        <source>XML 格式不正确 (XML 第 %1 行第 %2 列)</source>
        <translation>XML 格式不正确 (XML 第 %1 行第 %2 列)</translation>
    </message>
    <message>
        <source>其中含有无法读取的实体引用 &amp;%1; (文件中没有声明它)</source>
        <translation>其中含有无法读取的实体引用 &amp;%1; (文件中没有声明它)</translation>
    </message>
    <message>
        <source>其中含有文档类型声明 (DTD)，而工作簿的各部分都不含 DTD</source>
        <translation>其中含有文档类型声明 (DTD)，而工作簿的各部分都不含 DTD</translation>
    </message>
    <message>
        <source>它声明的编码 %1 无法读取</source>
        <translation>它声明的编码 %1 无法读取</translation>
    </message>
    <message>
        <source>其中含有不是 %1 编码文本的字节</source>
        <translation>其中含有不是 %1 编码文本的字节</translation>
    </message>
    <message>
        <source>其 XML 声明无法读取</source>
        <translation>其 XML 声明无法读取</translation>
    </message>
    <message>
        <source>压缩数据损坏 (zip 错误 %1)</source>
        <translation>压缩数据损坏 (zip 错误 %1)</translation>
    </message>
    <message>
        <source>大于 %1 MiB</source>
        <translation>大于 %1 MiB</translation>
    </message>
    <message>
        <source>其中没有 &lt;workbook&gt; 元素</source>
        <translation>其中没有 &lt;workbook&gt; 元素</translation>
    </message>
    <message>
        <source>文本中含有元素 &lt;%1&gt;</source>
        <translation>文本中含有元素 &lt;%1&gt;</translation>
    </message>
    <message>
        <source>其中一段 XML (标记、注释或 CDATA 段) 长于 %1 MiB</source>
        <translation>其中一段 XML (标记、注释或 CDATA 段) 长于 %1 MiB</translation>
    </message>
</context>
<context>
    <name>CacheDirectoryErrors</name>
    <message>
        <source>缓存目录不能为空</source>
        <translation>缓存目录不能为空</translation>
    </message>
    <message>
        <source>缓存目录必须使用绝对路径</source>
        <translation>缓存目录必须使用绝对路径</translation>
    </message>
    <message>
        <source>缓存目录不能包含符号链接路径分量</source>
        <translation>缓存目录不能包含符号链接路径分量</translation>
    </message>
    <message>
        <source>不能选择文件系统根目录或用户主目录</source>
        <translation>不能选择文件系统根目录或用户主目录</translation>
    </message>
    <message>
        <source>缓存路径必须是目录</source>
        <translation>缓存路径必须是目录</translation>
    </message>
    <message>
        <source>缓存目录必须为空，或已经包含 Corvane 所有权标记</source>
        <translation>缓存目录必须为空，或已经包含 Corvane 所有权标记</translation>
    </message>
    <message>
        <source>无法创建缓存目录：%1</source>
        <translation>无法创建缓存目录：%1</translation>
    </message>
    <message>
        <source>缓存目录不是空目录且无法验证所有权：%1</source>
        <translation>缓存目录不是空目录且无法验证所有权：%1</translation>
    </message>
    <message>
        <source>无法升级旧缓存元数据：%1</source>
        <translation>无法升级旧缓存元数据：%1</translation>
    </message>
    <message>
        <source>缓存根目录没有有效所有权标记</source>
        <translation>缓存根目录没有有效所有权标记</translation>
    </message>
    <message>
        <source>三维模型缓存目录不能是符号链接：%1</source>
        <translation>三维模型缓存目录不能是符号链接：%1</translation>
    </message>
    <message>
        <source>无法创建三维模型缓存目录：%1</source>
        <translation>无法创建三维模型缓存目录：%1</translation>
    </message>
    <message>
        <source>三维模型缓存目录不是空目录且无法验证所有权：%1</source>
        <translation>三维模型缓存目录不是空目录且无法验证所有权：%1</translation>
    </message>
    <message>
        <source>无法写入缓存所有权标记：%1</source>
        <translation>无法写入缓存所有权标记：%1</translation>
    </message>
    <message>
        <source>旧缓存目录包含无法验证归属的数据，源目录已保留：%1</source>
        <translation>旧缓存目录包含无法验证归属的数据，源目录已保留：%1</translation>
    </message>
    <message>
        <source>缓存迁移目标没有有效所有权标记：%1</source>
        <translation>缓存迁移目标没有有效所有权标记：%1</translation>
    </message>
    <message>
        <source>无法创建缓存迁移目标目录：%1</source>
        <translation>无法创建缓存迁移目标目录：%1</translation>
    </message>
    <message>
        <source>缓存迁移目标包含未托管目录：%1</source>
        <translation>缓存迁移目标包含未托管目录：%1</translation>
    </message>
    <message>
        <source>缓存迁移遇到无法验证的组件内容：%1</source>
        <translation>缓存迁移遇到无法验证的组件内容：%1</translation>
    </message>
    <message>
        <source>缓存迁移目标已存在同名文件：%1</source>
        <translation>缓存迁移目标已存在同名文件：%1</translation>
    </message>
    <message>
        <source>缓存迁移目标已存在同名三维模型：%1</source>
        <translation>缓存迁移目标已存在同名三维模型：%1</translation>
    </message>
    <message>
        <source>无法创建缓存迁移目录：%1</source>
        <translation>无法创建缓存迁移目录：%1</translation>
    </message>
    <message>
        <source>无法迁移缓存文件：%1</source>
        <translation>无法迁移缓存文件：%1</translation>
    </message>
    <message>
        <source>缓存目录迁移失败，源目录已保留：%1</source>
        <translation>缓存目录迁移失败，源目录已保留：%1</translation>
    </message>
    <message>
        <source>迁移失败</source>
        <translation>迁移失败</translation>
    </message>
    <message>
        <source>缓存迁移失败，源目录已保留：%1</source>
        <translation>缓存迁移失败，源目录已保留：%1</translation>
    </message>
    <message>
        <source>无法读取旧缓存元数据：%1</source>
        <translation>无法读取旧缓存元数据：%1</translation>
    </message>
    <message>
        <source>拒绝处理不存在或符号链接条目：%1</source>
        <translation>拒绝处理不存在或符号链接条目：%1</translation>
    </message>
    <message>
        <source>无法将缓存条目移入系统回收站：%1</source>
        <translation>无法将缓存条目移入系统回收站：%1</translation>
    </message>
    <message>
        <source>回收站操作未移除原路径：%1</source>
        <translation>回收站操作未移除原路径：%1</translation>
    </message>
    <message>
        <source>缓存目录未切换：%1</source>
        <translation>缓存目录未切换：%1</translation>
    </message>
    <message>
        <source>缓存目录切换失败，请检查日志获取详细原因。</source>
        <translation>缓存目录切换失败，请检查日志获取详细原因。</translation>
    </message>
</context>
<context>
    <name>CadDataParser</name>
    <message>
        <source>请求的是 %1，EasyEDA 返回的却是 %2 的数据</source>
        <translation>请求的是 %1，EasyEDA 返回的却是 %2 的数据</translation>
    </message>
</context>
<context>
    <name>CadResponseParser</name>
    <message>
        <source>元器件不存在（404）</source>
        <translation>元器件不存在（404）</translation>
    </message>
</context>
<context>
    <name>CacheFileReader</name>
    <message>
        <source>一个 FIFO（命名管道）</source>
        <translation>一个 FIFO（命名管道）</translation>
    </message>
    <message>
        <source>一个设备文件</source>
        <translation>一个设备文件</translation>
    </message>
    <message>
        <source>一个文件夹</source>
        <translation>一个文件夹</translation>
    </message>
    <message>
        <source>一个套接字</source>
        <translation>一个套接字</translation>
    </message>
    <message>
        <source>一个符号链接</source>
        <translation>一个符号链接</translation>
    </message>
    <message>
        <source>缓存文件 %1 的位置上是%2，不是普通文件，没有读取它；数据改从网络获取</source>
        <translation>缓存文件 %1 的位置上是%2，不是普通文件，没有读取它；数据改从网络获取</translation>
    </message>
    <message>
        <source>元件 %1 的缓存文件夹 %2 中有不是缓存写入的内容，该元件无法存入缓存：请移走或删除这个文件夹</source>
        <translation>元件 %1 的缓存文件夹 %2 中有不是缓存写入的内容，该元件无法存入缓存：请移走或删除这个文件夹</translation>
    </message>
    <message>
        <source>元件 %1 的缓存文件夹 %2 中有不是缓存写入的内容，该元件没有从缓存读取，也无法存入缓存：请移走或删除这个文件夹</source>
        <translation>元件 %1 的缓存文件夹 %2 中有不是缓存写入的内容，该元件没有从缓存读取，也无法存入缓存：请移走或删除这个文件夹</translation>
    </message>
    <message>
        <source>%1。%2</source>
        <translation>%1。%2</translation>
    </message>
</context>
<context>
    <name>CliConverter</name>
    <message>
        <source>开始转换 BOM 表...</source>
        <translation>开始转换 BOM 表...</translation>
    </message>
    <message>
        <source>输入文件不存在: %1</source>
        <translation>输入文件不存在: %1</translation>
    </message>
    <message>
        <source>BOM 表第 %1 行的引号没有闭合，其后各行无法分开，未读取任何元器件: %2</source>
        <translation>BOM 表第 %1 行的引号没有闭合，其后各行无法分开，未读取任何元器件: %2</translation>
    </message>
    <message>
        <source>BOM 表第 %1 行的字段以制表符分隔，而 CSV 或文本 BOM 只以逗号分隔字段，未读取任何元器件 (请另存为以逗号分隔的 CSV): %2</source>
        <translation>BOM 表第 %1 行的字段以制表符分隔，而 CSV 或文本 BOM 只以逗号分隔字段，未读取任何元器件 (请另存为以逗号分隔的 CSV): %2</translation>
    </message>
    <message>
        <source>BOM 表的工作表 &quot;%1&quot; 超过 %2 个单元格，未读取任何元器件: %3</source>
        <translation>BOM 表的工作表 &quot;%1&quot; 超过 %2 个单元格，未读取任何元器件: %3</translation>
    </message>
    <message>
        <source>BOM 表无法完整读取 (%1)，未读取任何元器件: %2</source>
        <translation>BOM 表无法完整读取 (%1)，未读取任何元器件: %2</translation>
    </message>
    <message>
        <source>BOM 表中没有找到有效的元器件编号: %1</source>
        <translation>BOM 表中没有找到有效的元器件编号: %1</translation>
    </message>
    <message>
        <source>开始批量转换...</source>
        <translation>开始批量转换...</translation>
    </message>
    <message>
        <source>无法打开输入文件: %1</source>
        <translation>无法打开输入文件: %1</translation>
    </message>
    <message>
        <source>元器件列表文件为空</source>
        <translation>元器件列表文件为空</translation>
    </message>
    <message>
        <source>找到 %1 个元器件</source>
        <translation>找到 %1 个元器件</translation>
    </message>
    <message>
        <source>预加载完成，开始导出...</source>
        <translation>预加载完成，开始导出...</translation>
    </message>
    <message>
        <source>
转换完成: 成功 %1, 失败 %2</source>
        <translation>
转换完成: 成功 %1, 失败 %2</translation>
    </message>
    <message>
        <source>转换完成: 成功 %1, 失败 %2</source>
        <translation>转换完成: 成功 %1, 失败 %2</translation>
    </message>
    <message>
        <source>预加载完成: 成功 %1, 失败 %2</source>
        <translation>预加载完成: 成功 %1, 失败 %2</translation>
    </message>
    <message>
        <source>警告: %1 的 3D 模型未写入，元器件其余部分已转换: %2</source>
        <translation>警告: %1 的 3D 模型未写入，元器件其余部分已转换: %2</translation>
    </message>
    <message>
        <source>导出诊断: %1</source>
        <translation>导出诊断: %1</translation>
    </message>
    <message>
        <source>开始转换单个元器件...</source>
        <translation>开始转换单个元器件...</translation>
    </message>
    <message>
        <source>未指定元器件编号</source>
        <translation>未指定元器件编号</translation>
    </message>
    <message>
        <source>元器件编号格式无效: %1</source>
        <translation>元器件编号格式无效: %1</translation>
    </message>
    <message>
        <source>元器件编号: %1</source>
        <translation>元器件编号: %1</translation>
    </message>
    <message>
        <source>未知的 CLI 模式</source>
        <translation>未知的 CLI 模式</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>%1 个元器件转换失败:</source>
        <translation>%1 个元器件转换失败:</translation>
    </message>
    <message>
        <source>没有写入任何文件</source>
        <translation>没有写入任何文件</translation>
    </message>
    <message>
        <source>输入文件不是普通文件: %1</source>
        <translation>输入文件不是普通文件: %1</translation>
    </message>
    <message>
        <source>输入文件过大: %1 (上限 %2 字节)</source>
        <translation>输入文件过大: %1 (上限 %2 字节)</translation>
    </message>
    <message>
        <source>输入文件第 %1 行过长: %2 (上限 %3 个字符)</source>
        <translation>输入文件第 %1 行过长: %2 (上限 %3 个字符)</translation>
    </message>
    <message>
        <source>列表文件中有 %1 行不是元器件编号，已跳过:</source>
        <translation>列表文件中有 %1 行不是元器件编号，已跳过:</translation>
    </message>
    <message>
        <source>第 %1 行: %2</source>
        <translation>第 %1 行: %2</translation>
    </message>
    <message>
        <source>(另有 %1 行)</source>
        <translation>(另有 %1 行)</translation>
    </message>
    <message>
        <source>%1 行重复的元器件编号只转换一次</source>
        <translation>%1 行重复的元器件编号只转换一次</translation>
    </message>
    <message>
        <source>
收到 %1，正在停止转换：进行中的提交会先完成或撤销（再次发送可立即结束）</source>
        <translation>
收到 %1，正在停止转换：进行中的提交会先完成或撤销（再次发送可立即结束）</translation>
    </message>
    <message>
        <source>转换已被 %1 中断：库尚未提交，%2 中的库保持原样</source>
        <translation>转换已被 %1 中断：库尚未提交，%2 中的库保持原样</translation>
    </message>
    <message>
        <source>转换已被 %1 中断，没有提交任何库</source>
        <translation>转换已被 %1 中断，没有提交任何库</translation>
    </message>
    <message>
        <source>转换已被 %1 中断：进行中的提交已完成，%2 中的库已是新的: %3</source>
        <translation>转换已被 %1 中断：进行中的提交已完成，%2 中的库已是新的: %3</translation>
    </message>
    <message>
        <source>转换已被 %1 中断，中断前已提交的库已完整写入</source>
        <translation>转换已被 %1 中断，中断前已提交的库已完整写入</translation>
    </message>
    <message>
        <source>BOM 表不是可读取的工作簿 (%1)，未读取任何元器件: %2</source>
        <translation>BOM 表不是可读取的工作簿 (%1)，未读取任何元器件: %2</translation>
    </message>
    <message>
        <source>输入文件以 UTF-16 字节顺序标记开头，但字节数为奇数，文件不完整: %1</source>
        <translation>输入文件以 UTF-16 字节顺序标记开头，但字节数为奇数，文件不完整: %1</translation>
    </message>
    <message>
        <source>输入文件第 %1 行不是有效的 UTF-16 文本（有不成对的代理项）: %2</source>
        <translation>输入文件第 %1 行不是有效的 UTF-16 文本（有不成对的代理项）: %2</translation>
    </message>
    <message>
        <source>符号</source>
        <translation>符号</translation>
    </message>
    <message>
        <source>封装</source>
        <translation>封装</translation>
    </message>
    <message>
        <source>3D 模型</source>
        <translation>3D 模型</translation>
    </message>
    <message>
        <source>预览图</source>
        <translation>预览图</translation>
    </message>
    <message>
        <source>数据手册</source>
        <translation>数据手册</translation>
    </message>
</context>
<context>
    <name>CommandLineParser</name>
    <message>
        <source>无效的日志级别: %1（有效值: %2）</source>
        <translation>无效的日志级别: %1（有效值: %2）</translation>
    </message>
    <message>
        <source>无效的语言设置: %1（有效值: %2）</source>
        <translation>无效的语言设置: %1（有效值: %2）</translation>
    </message>
    <message>
        <source>无效的主题设置: %1（有效值: %2）</source>
        <translation>无效的主题设置: %1（有效值: %2）</translation>
    </message>
    <message>
        <source>缓存目录不能为空</source>
        <translation>缓存目录不能为空</translation>
    </message>
    <message>
        <source>磁盘缓存大小必须是大于 0 的整数（单位: MB）</source>
        <translation>磁盘缓存大小必须是大于 0 的整数（单位: MB）</translation>
    </message>
    <message>
        <source>无效的 3D 模型格式: %1（有效值: %2）</source>
        <translation>无效的 3D 模型格式: %1（有效值: %2）</translation>
    </message>
    <message>
        <source>无效的 3D 模型路径模式: %1（有效值: %2）</source>
        <translation>无效的 3D 模型路径模式: %1（有效值: %2）</translation>
    </message>
    <message>
        <source>无效的目标格式: %1（有效值: %2）</source>
        <translation>无效的目标格式: %1（有效值: %2）</translation>
    </message>
    <message>
        <source>CLI 模式必须指定输出目录 (-o/--output)</source>
        <translation>CLI 模式必须指定输出目录 (-o/--output)</translation>
    </message>
    <message>
        <source>BOM 表转换必须指定输入文件 (-i/--input)</source>
        <translation>BOM 表转换必须指定输入文件 (-i/--input)</translation>
    </message>
    <message>
        <source>单个元器件转换必须指定 LCSC 编号 (-c/--component)</source>
        <translation>单个元器件转换必须指定 LCSC 编号 (-c/--component)</translation>
    </message>
    <message>
        <source>批量转换必须指定输入文件 (-i/--input)</source>
        <translation>批量转换必须指定输入文件 (-i/--input)</translation>
    </message>
    <message>
        <source>Corvane CLI 模式</source>
        <translation>Corvane CLI 模式</translation>
    </message>
    <message>
        <source>用法:</source>
        <translation>用法:</translation>
    </message>
    <message>
        <source>&lt;子命令&gt; [选项]</source>
        <translation>&lt;子命令&gt; [选项]</translation>
    </message>
    <message>
        <source>子命令:</source>
        <translation>子命令:</translation>
    </message>
    <message>
        <source>转换 BOM 表文件</source>
        <translation>转换 BOM 表文件</translation>
    </message>
    <message>
        <source>转换单个元器件（通过 LCSC 编号）</source>
        <translation>转换单个元器件（通过 LCSC 编号）</translation>
    </message>
    <message>
        <source>批量转换元器件（通过元器件列表文件）</source>
        <translation>批量转换元器件（通过元器件列表文件）</translation>
    </message>
    <message>
        <source>选项:</source>
        <translation>选项:</translation>
    </message>
    <message>
        <source>输出目录路径（必需）</source>
        <translation>输出目录路径（必需）</translation>
    </message>
    <message>
        <source>导出库名称（默认: Corvane）</source>
        <translation>导出库名称（默认: Corvane）</translation>
    </message>
    <message>
        <source>导出符号库（默认: true）</source>
        <translation>导出符号库（默认: true）</translation>
    </message>
    <message>
        <source>导出封装库（默认: true）</source>
        <translation>导出封装库（默认: true）</translation>
    </message>
    <message>
        <source>导出 3D 模型</source>
        <translation>导出 3D 模型</translation>
    </message>
    <message>
        <source>3D 模型格式（wrl/step/both，默认: wrl）</source>
        <translation>3D 模型格式（wrl/step/both，默认: wrl）</translation>
    </message>
    <message>
        <source>导出数据手册</source>
        <translation>导出数据手册</translation>
    </message>
    <message>
        <source>导出预览图</source>
        <translation>导出预览图</translation>
    </message>
    <message>
        <source>设置磁盘缓存目录</source>
        <translation>设置磁盘缓存目录</translation>
    </message>
    <message>
        <source>设置磁盘缓存大小限制 (MB)</source>
        <translation>设置磁盘缓存大小限制 (MB)</translation>
    </message>
    <message>
        <source>显示进度条</source>
        <translation>显示进度条</translation>
    </message>
    <message>
        <source>安静模式，减少输出</source>
        <translation>安静模式，减少输出</translation>
    </message>
    <message>
        <source>启用弱网模式（超时翻倍、增加重试、降低并发）</source>
        <translation>启用弱网模式（超时翻倍、增加重试、降低并发）</translation>
    </message>
    <message>
        <source>更新模式（仅导出缺失或已更改的文件）</source>
        <translation>更新模式（仅导出缺失或已更改的文件）</translation>
    </message>
    <message>
        <source>3D 模型路径模式（relative/absolute，默认: relative）</source>
        <translation>3D 模型路径模式（relative/absolute，默认: relative）</translation>
    </message>
    <message>
        <source>不覆盖已存在的文件（默认: 覆盖）</source>
        <translation>不覆盖已存在的文件（默认: 覆盖）</translation>
    </message>
    <message>
        <source>符号库描述文本</source>
        <translation>符号库描述文本</translation>
    </message>
    <message>
        <source>封装库描述文本</source>
        <translation>封装库描述文本</translation>
    </message>
    <message>
        <source>示例:</source>
        <translation>示例:</translation>
    </message>
    <message>
        <source>转换 BOM 表</source>
        <translation>转换 BOM 表</translation>
    </message>
    <message>
        <source>转换单个元器件</source>
        <translation>转换单个元器件</translation>
    </message>
    <message>
        <source>批量转换</source>
        <translation>批量转换</translation>
    </message>
    <message>
        <source>选项 %1 只能给出一次（给出了 %2 次）</source>
        <translation>选项 %1 只能给出一次（给出了 %2 次）</translation>
    </message>
    <message>
        <source>无效的补全 Shell: %1（有效值: %2）</source>
        <translation>无效的补全 Shell: %1（有效值: %2）</translation>
    </message>
    <message>
        <source>输出目录不能为空</source>
        <translation>输出目录不能为空</translation>
    </message>
    <message>
        <source>一个输入文件：bom 的 BOM 表或 batch 的元器件列表文件</source>
        <translation>一个输入文件：bom 的 BOM 表或 batch 的元器件列表文件</translation>
    </message>
    <message>
        <source>一个 LCSC 元器件编号（component 用）</source>
        <translation>一个 LCSC 元器件编号（component 用）</translation>
    </message>
    <message>
        <source>未知选项: %1</source>
        <translation>未知选项: %1</translation>
    </message>
    <message>
        <source>未知选项: %1（是否要写 %2？）</source>
        <translation>未知选项: %1（是否要写 %2？）</translation>
    </message>
    <message>
        <source>选项 %1 缺少值</source>
        <translation>选项 %1 缺少值</translation>
    </message>
    <message>
        <source>选项 %1 不接受值（给出了 %2）</source>
        <translation>选项 %1 不接受值（给出了 %2）</translation>
    </message>
    <message>
        <source>选项 %1 要写两个短横线: --%2（单个短横线后的每个字母都是一个短选项）</source>
        <translation>选项 %1 要写两个短横线: --%2（单个短横线后的每个字母都是一个短选项）</translation>
    </message>
    <message>
        <source>未知的命令: %1（要转换元器件，请写 corvane convert %2）</source>
        <translation>未知的命令: %1（要转换元器件，请写 corvane convert %2）</translation>
    </message>
    <message>
        <source>未知的命令: %1（corvane 只有 convert 一个命令，见 corvane --help）</source>
        <translation>未知的命令: %1（corvane 只有 convert 一个命令，见 corvane --help）</translation>
    </message>
    <message>
        <source>多余的参数: %1（-i/--input 只接受一个文件；要转换几个文件中的元器件，请把它们合并成一个文件，或对每个文件分别运行一次）</source>
        <translation>多余的参数: %1（-i/--input 只接受一个文件；要转换几个文件中的元器件，请把它们合并成一个文件，或对每个文件分别运行一次）</translation>
    </message>
    <message>
        <source>多余的参数: %1（-c/--component 只接受一个元器件编号；要转换几个元器件，请把编号逐行写入列表文件，再用 convert batch -i &lt;列表文件&gt;）</source>
        <translation>多余的参数: %1（-c/--component 只接受一个元器件编号；要转换几个元器件，请把编号逐行写入列表文件，再用 convert batch -i &lt;列表文件&gt;）</translation>
    </message>
    <message>
        <source>多余的参数: %1（%2 只接受一个值）</source>
        <translation>多余的参数: %1（%2 只接受一个值）</translation>
    </message>
    <message>
        <source>多余的参数: %1（convert %2 不接受其他参数）</source>
        <translation>多余的参数: %1（convert %2 不接受其他参数）</translation>
    </message>
    <message>
        <source>选项 -c/--component 不能用于 convert %1（convert %1 从 -i/--input 给出的文件读取元器件编号；转换单个元器件请用 convert component -c）</source>
        <translation>选项 -c/--component 不能用于 convert %1（convert %1 从 -i/--input 给出的文件读取元器件编号；转换单个元器件请用 convert component -c）</translation>
    </message>
    <message>
        <source>选项 -i/--input 不能用于 convert component（convert component 只转换 -c/--component 给出的元器件；转换文件中的元器件请用 convert batch -i 或 convert bom -i）</source>
        <translation>选项 -i/--input 不能用于 convert component（convert component 只转换 -c/--component 给出的元器件；转换文件中的元器件请用 convert batch -i 或 convert bom -i）</translation>
    </message>
    <message>
        <source>选项 %1 不能用于 convert %2</source>
        <translation>选项 %1 不能用于 convert %2</translation>
    </message>
    <message>
        <source>选项 %1 只用于 convert（要转换元器件，请写 corvane convert &lt;子命令&gt;）</source>
        <translation>选项 %1 只用于 convert（要转换元器件，请写 corvane convert &lt;子命令&gt;）</translation>
    </message>
    <message>
        <source>选项 %1 不能与 %2 一起使用</source>
        <translation>选项 %1 不能与 %2 一起使用</translation>
    </message>
    <message>
        <source>日志文件路径不能为空</source>
        <translation>日志文件路径不能为空</translation>
    </message>
    <message>
        <source>配置文件路径不能为空</source>
        <translation>配置文件路径不能为空</translation>
    </message>
    <message>
        <source>输入文件路径不能为空</source>
        <translation>输入文件路径不能为空</translation>
    </message>
    <message>
        <source>库名称不能为空</source>
        <translation>库名称不能为空</translation>
    </message>
    <message>
        <source>库名称 %1 中有不可见的控制字符或格式字符 (%2)，不能用作文件名</source>
        <translation>库名称 %1 中有不可见的控制字符或格式字符 (%2)，不能用作文件名</translation>
    </message>
    <message>
        <source>选项 %1 的值 %2 中有不是 UTF-8 文本的字节，无法按原样使用（请改用 UTF-8 编码的名称）</source>
        <translation>选项 %1 的值 %2 中有不是 UTF-8 文本的字节，无法按原样使用（请改用 UTF-8 编码的名称）</translation>
    </message>
    <message>
        <source>参数 %1 中有不是 UTF-8 文本的字节，无法按原样使用</source>
        <translation>参数 %1 中有不是 UTF-8 文本的字节，无法按原样使用</translation>
    </message>
    <message>
        <source>启用调试模式（显示详细日志和控制台窗口）</source>
        <translation>启用调试模式（显示详细日志和控制台窗口）</translation>
    </message>
    <message>
        <source>设置日志级别 (trace/debug/info/warn/error/fatal)</source>
        <translation>设置日志级别 (trace/debug/info/warn/error/fatal)</translation>
    </message>
    <message>
        <source>指定日志文件路径</source>
        <translation>指定日志文件路径</translation>
    </message>
    <message>
        <source>指定配置文件路径</source>
        <translation>指定配置文件路径</translation>
    </message>
    <message>
        <source>设置界面语言 (zh_CN/en)</source>
        <translation>设置界面语言 (zh_CN/en)</translation>
    </message>
    <message>
        <source>设置界面主题 (dark/light，只用于窗口)</source>
        <translation>设置界面主题 (dark/light，只用于窗口)</translation>
    </message>
    <message>
        <source>便携模式（配置文件保存在程序目录）</source>
        <translation>便携模式（配置文件保存在程序目录）</translation>
    </message>
    <message>
        <source>启用同步控制台日志输出（确保彩色日志显示，方便调试）</source>
        <translation>启用同步控制台日志输出（确保彩色日志显示，方便调试）</translation>
    </message>
    <message>
        <source>输入文件路径 (convert bom 的 BOM 表或 convert batch 的元器件列表文件，一个)</source>
        <translation>输入文件路径 (convert bom 的 BOM 表或 convert batch 的元器件列表文件，一个)</translation>
    </message>
    <message>
        <source>输出目录路径</source>
        <translation>输出目录路径</translation>
    </message>
    <message>
        <source>导出库名称</source>
        <translation>导出库名称</translation>
    </message>
    <message>
        <source>LCSC 元器件编号 (convert component，一个)</source>
        <translation>LCSC 元器件编号 (convert component，一个)</translation>
    </message>
    <message>
        <source>导出符号库 (默认: true)</source>
        <translation>导出符号库 (默认: true)</translation>
    </message>
    <message>
        <source>导出封装库 (默认: true)</source>
        <translation>导出封装库 (默认: true)</translation>
    </message>
    <message>
        <source>3D 模型格式 (wrl/step/both，默认: wrl)</source>
        <translation>3D 模型格式 (wrl/step/both，默认: wrl)</translation>
    </message>
    <message>
        <source>启用弱网模式（超时翻倍、增加重试次数、降低并发）</source>
        <translation>启用弱网模式（超时翻倍、增加重试次数、降低并发）</translation>
    </message>
    <message>
        <source>3D 模型路径模式 (relative/absolute，默认: relative)</source>
        <translation>3D 模型路径模式 (relative/absolute，默认: relative)</translation>
    </message>
    <message>
        <source>目标 EDA 格式 (kicad/altium/xpedition/allegro/pads/eagle/pcad/cadstar/orcad/librepcb/horizon，默认: kicad)</source>
        <translation>目标 EDA 格式 (kicad/altium/xpedition/allegro/pads/eagle/pcad/cadstar/orcad/librepcb/horizon，默认: kicad)</translation>
    </message>
    <message>
        <source>生成 Shell 补全脚本 (bash/zsh/fish)</source>
        <translation>生成 Shell 补全脚本 (bash/zsh/fish)</translation>
    </message>
    <message>
        <source>内部选项：输出动态补全数据</source>
        <translation>内部选项：输出动态补全数据</translation>
    </message>
    <message>
        <source>显示此帮助</source>
        <translation>显示此帮助</translation>
    </message>
    <message>
        <source>显示版本信息</source>
        <translation>显示版本信息</translation>
    </message>
    <message>
        <source>转换元器件: convert bom -i &lt;BOM 表&gt;、convert component -c &lt;编号&gt; 或 convert batch -i &lt;列表文件&gt;，各带 -o &lt;输出目录&gt;（用法见 corvane convert）</source>
        <translation>转换元器件: convert bom -i &lt;BOM 表&gt;、convert component -c &lt;编号&gt; 或 convert batch -i &lt;列表文件&gt;，各带 -o &lt;输出目录&gt;（用法见 corvane convert）</translation>
    </message>
    <message>
        <source>用法: %1 [选项] %2</source>
        <translation>用法: %1 [选项] %2</translation>
    </message>
    <message>
        <source>参数:</source>
        <translation>参数:</translation>
    </message>
</context>
<context>
    <name>ComponentService</name>
    <message>
        <source>缓存中 %1 的 CAD 数据属于另一个元器件 %2，未使用；重新获取失败: %3</source>
        <translation>缓存中 %1 的 CAD 数据属于另一个元器件 %2，未使用；重新获取失败: %3</translation>
    </message>
    <message>
        <source>获取超时（批量任务 %1 秒内未完成）</source>
        <translation>获取超时（批量任务 %1 秒内未完成）</translation>
    </message>
    <message>
        <source>已有批量获取正在进行，本次批量请求未执行</source>
        <translation>已有批量获取正在进行，本次批量请求未执行</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 它不是普通文件</source>
        <translation>BOM 文件未导入: 它不是普通文件</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 文件大于 %1 MiB</source>
        <translation>BOM 文件未导入: 文件大于 %1 MiB</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 无法读取 (%1)</source>
        <translation>BOM 文件未导入: 无法读取 (%1)</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 第 %1 行长于 %2 个字符</source>
        <translation>BOM 文件未导入: 第 %1 行长于 %2 个字符</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 第 %1 行的引号没有闭合，其后各行无法分开</source>
        <translation>BOM 文件未导入: 第 %1 行的引号没有闭合，其后各行无法分开</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 第 %1 行的字段以制表符分隔，而 CSV 或文本 BOM 只以逗号分隔字段；请另存为以逗号分隔的 CSV</source>
        <translation>BOM 文件未导入: 第 %1 行的字段以制表符分隔，而 CSV 或文本 BOM 只以逗号分隔字段；请另存为以逗号分隔的 CSV</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 工作表 &quot;%1&quot; 超过 %2 个单元格</source>
        <translation>BOM 文件未导入: 工作表 &quot;%1&quot; 超过 %2 个单元格</translation>
    </message>
    <message>
        <source>BOM 文件未导入: %1</source>
        <translation>BOM 文件未导入: %1</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 它不是可读取的工作簿 (%1)</source>
        <translation>BOM 文件未导入: 它不是可读取的工作簿 (%1)</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 它以 UTF-16 字节顺序标记开头，但字节数为奇数（文件不完整）</source>
        <translation>BOM 文件未导入: 它以 UTF-16 字节顺序标记开头，但字节数为奇数（文件不完整）</translation>
    </message>
    <message>
        <source>BOM 文件未导入: 第 %1 行不是有效的 UTF-16 文本（有不成对的代理项）</source>
        <translation>BOM 文件未导入: 第 %1 行不是有效的 UTF-16 文本（有不成对的代理项）</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>当前文件夹的路径中有不是 UTF-8 文本的字节，无法按原样使用: %1（请在路径为 UTF-8 文本的文件夹中运行）</source>
        <translation>当前文件夹的路径中有不是 UTF-8 文本的字节，无法按原样使用: %1（请在路径为 UTF-8 文本的文件夹中运行）</translation>
    </message>
    <message>
        <source>%1 的路径中有不是 UTF-8 文本的字节，无法按原样使用: %2（配置、缓存、日志和备份无法放在那里）</source>
        <translation>%1 的路径中有不是 UTF-8 文本的字节，无法按原样使用: %2（配置、缓存、日志和备份无法放在那里）</translation>
    </message>
    <message>
        <source>找不到主文件夹: HOME 未设置、为空、是相对路径或文件系统根目录，系统帐户数据库中也没有本帐户现有的主文件夹（请将 HOME 设置为您的主文件夹的绝对路径，配置、缓存、日志和备份都放在那里）</source>
        <translation>找不到主文件夹: HOME 未设置、为空、是相对路径或文件系统根目录，系统帐户数据库中也没有本帐户现有的主文件夹（请将 HOME 设置为您的主文件夹的绝对路径，配置、缓存、日志和备份都放在那里）</translation>
    </message>
    <message>
        <source>Corvane - LCSC/EasyEDA 元件 EDA 库转换工具</source>
        <translation>Corvane - LCSC/EasyEDA 元件 EDA 库转换工具</translation>
    </message>
    <message>
        <source>错误: </source>
        <translation>错误: </translation>
    </message>
    <message>
        <source>错误: 参数值无效</source>
        <translation>错误: 参数值无效</translation>
    </message>
    <message>
        <source>错误: 无效的 convert 子命令</source>
        <translation>错误: 无效的 convert 子命令</translation>
    </message>
    <message>
        <source>有效的子命令: bom, component, batch</source>
        <translation>有效的子命令: bom, component, batch</translation>
    </message>
    <message>
        <source>无法使用缓存目录 %1: %2</source>
        <translation>无法使用缓存目录 %1: %2</translation>
    </message>
    <message>
        <source>无法打开日志文件 %1: %2</source>
        <translation>无法打开日志文件 %1: %2</translation>
    </message>
    <message>
        <source>不在日志文件可以写入的文件夹之下（%1）</source>
        <translation>不在日志文件可以写入的文件夹之下（%1）</translation>
    </message>
    <message>
        <source>一个套接字</source>
        <translation>一个套接字</translation>
    </message>
    <message>
        <source>一个没有程序读取的 FIFO（命名管道）</source>
        <translation>一个没有程序读取的 FIFO（命名管道）</translation>
    </message>
    <message>
        <source>不在日志文件可以写入的文件夹之下</source>
        <translation>不在日志文件可以写入的文件夹之下</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1</source>
        <translation>无法创建文件夹 %1</translation>
    </message>
    <message>
        <source>配置文件不是普通文件: %1</source>
        <translation>配置文件不是普通文件: %1</translation>
    </message>
    <message>
        <source>配置文件过大: %1 (上限 %2 字节)</source>
        <translation>配置文件过大: %1 (上限 %2 字节)</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>退出确认</source>
        <translation>退出确认</translation>
    </message>
    <message>
        <source>转换正在进行中。退出将取消当前转换，已导出的文件会保留。确定要退出吗？</source>
        <translation>转换正在进行中。退出将取消当前转换，已导出的文件会保留。确定要退出吗？</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>DescriptionEditDialog</name>
    <message>
        <source>元器件描述</source>
        <translation>元器件描述</translation>
    </message>
    <message>
        <source>编辑当前元器件导出到符号和封装中的描述。</source>
        <translation>编辑当前元器件导出到符号和封装中的描述。</translation>
    </message>
    <message>
        <source>留空则不导出描述</source>
        <translation>留空则不导出描述</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>ExitDialog</name>
    <message>
        <source>关闭程序</source>
        <translation>关闭程序</translation>
    </message>
    <message>
        <source>您可以选择最小化到系统托盘以保持后台运行，或者完全退出程序。</source>
        <translation>您可以选择最小化到系统托盘以保持后台运行，或者完全退出程序。</translation>
    </message>
    <message>
        <source>最小化到托盘</source>
        <translation>最小化到托盘</translation>
    </message>
    <message>
        <source>您可以选择最小化窗口以保持后台运行，或者完全退出程序。</source>
        <translation>您可以选择最小化窗口以保持后台运行，或者完全退出程序。</translation>
    </message>
    <message>
        <source>最小化窗口</source>
        <translation>最小化窗口</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>退出程序</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>记住我的选择</source>
        <translation>记住我的选择</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>正在检查更新</source>
        <translation>正在检查更新</translation>
    </message>
    <message>
        <source>更新检查失败</source>
        <translation>更新检查失败</translation>
    </message>
    <message>
        <source>发现新版本 %1</source>
        <translation>发现新版本 %1</translation>
    </message>
    <message>
        <source>正在从 GitHub 获取最新发布信息...</source>
        <translation>正在从 GitHub 获取最新发布信息...</translation>
    </message>
    <message>
        <source>更新检查失败，可稍后重试。</source>
        <translation>更新检查失败，可稍后重试。</translation>
    </message>
    <message>
        <source>当前版本 %1，最新发布：%2</source>
        <translation>当前版本 %1，最新发布：%2</translation>
    </message>
    <message>
        <source>当前版本 %1，可前往 GitHub 查看发布说明。</source>
        <translation>当前版本 %1，可前往 GitHub 查看发布说明。</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>打开 Release 页面</source>
        <translation>打开 Release 页面</translation>
    </message>
    <message>
        <source>稍后提醒</source>
        <translation>稍后提醒</translation>
    </message>
    <message>
        <source>忽略此版本</source>
        <translation>忽略此版本</translation>
    </message>
    <message>
        <source>版本更新</source>
        <translation>版本更新</translation>
    </message>
    <message>
        <source>当前版本 %1</source>
        <translation>当前版本 %1</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>已是最新版本</source>
        <translation>已是最新版本</translation>
    </message>
    <message>
        <source>已忽略当前版本</source>
        <translation>已忽略当前版本</translation>
    </message>
    <message>
        <source>尚未检查</source>
        <translation>尚未检查</translation>
    </message>
    <message>
        <source>GitHub 暂时限制了更新检查，请稍后重试。</source>
        <translation>GitHub 暂时限制了更新检查，请稍后重试。</translation>
    </message>
    <message>
        <source>更新检查失败，请稍后重试。</source>
        <translation>更新检查失败，请稍后重试。</translation>
    </message>
    <message>
        <source>启动时自动检查</source>
        <translation>启动时自动检查</translation>
    </message>
    <message>
        <source>缓存目录无法使用</source>
        <translation>缓存目录无法使用</translation>
    </message>
    <message>
        <source>所选目录未切换，当前缓存目录保持不变。</source>
        <translation>所选目录未切换，当前缓存目录保持不变。</translation>
    </message>
    <message>
        <source>选择路径</source>
        <translation>选择路径</translation>
    </message>
    <message>
        <source>拒绝原因</source>
        <translation>拒绝原因</translation>
    </message>
    <message>
        <source>可选目录条件</source>
        <translation>可选目录条件</translation>
    </message>
    <message>
        <source>空目录（应用会创建并写入所有权标记）；已包含 Corvane 所有权标记的目录；或可安全接管的旧缓存目录。主目录本身、文件系统根目录、包含符号链接的路径，以及非空且无法证明归属的目录不会被接受。</source>
        <translation>空目录（应用会创建并写入所有权标记）；已包含 Corvane 所有权标记的目录；或可安全接管的旧缓存目录。主目录本身、文件系统根目录、包含符号链接的路径，以及非空且无法证明归属的目录不会被接受。</translation>
    </message>
    <message>
        <source>重新选择</source>
        <translation>重新选择</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>元器件列表</source>
        <translation>元器件列表</translation>
    </message>
    <message>
        <source>共 %1 个元器件</source>
        <translation>共 %1 个元器件</translation>
    </message>
    <message>
        <source>搜索元器件...</source>
        <translation>搜索元器件...</translation>
    </message>
    <message>
        <source>重试所有</source>
        <translation>重试所有</translation>
    </message>
    <message>
        <source>复制所有编号</source>
        <translation>复制所有编号</translation>
    </message>
    <message>
        <source>已复制所有编号</source>
        <translation>已复制所有编号</translation>
    </message>
    <message>
        <source>清空列表</source>
        <translation>清空列表</translation>
    </message>
    <message>
        <source>添加元器件</source>
        <translation>添加元器件</translation>
    </message>
    <message>
        <source>输入LCSC元件编号 (例如: C2040)</source>
        <translation>输入LCSC元件编号 (例如: C2040)</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>导入BOM文件</source>
        <translation>导入BOM文件</translation>
    </message>
    <message>
        <source>选择BOM文件</source>
        <translation>选择BOM文件</translation>
    </message>
    <message>
        <source>未选择文件</source>
        <translation>未选择文件</translation>
    </message>
    <message>
        <source>客户端弱网络适配</source>
        <translation>客户端弱网络适配</translation>
    </message>
    <message>
        <source>仅影响本机网络请求策略，不代表服务器限流；开启后会使用更保守的并发、超时和重试配置</source>
        <translation>仅影响本机网络请求策略，不代表服务器限流；开启后会使用更保守的并发、超时和重试配置</translation>
    </message>
    <message>
        <source>导入 BOM 前可先开启，验证和预览图加载也会使用该策略</source>
        <translation>导入 BOM 前可先开启，验证和预览图加载也会使用该策略</translation>
    </message>
    <message>
        <source>将嘉立创EDA元器件转换为%1格式</source>
        <translation>将嘉立创EDA元器件转换为%1格式</translation>
    </message>
    <message>
        <source>选择 BOM 文件</source>
        <translation>选择 BOM 文件</translation>
    </message>
    <message>
        <source>选择输出目录</source>
        <translation>选择输出目录</translation>
    </message>
    <message>
        <source>选择缓存目录</source>
        <translation>选择缓存目录</translation>
    </message>
    <message>
        <source>元器件添加方式</source>
        <translation>元器件添加方式</translation>
    </message>
    <message>
        <source>手动添加元器件</source>
        <translation>手动添加元器件</translation>
    </message>
    <message>
        <source>通过BOM表导入元器件</source>
        <translation>通过BOM表导入元器件</translation>
    </message>
    <message>
        <source>点击选择 BOM 文件</source>
        <translation>点击选择 BOM 文件</translation>
    </message>
    <message>
        <source>文件已就绪</source>
        <translation>文件已就绪</translation>
    </message>
    <message>
        <source>支持格式: .xlsx, .csv, .txt</source>
        <translation>支持格式: .xlsx, .csv, .txt</translation>
    </message>
    <message>
        <source>正在转换...</source>
        <translation>正在转换...</translation>
    </message>
    <message>
        <source>转换完成</source>
        <translation>转换完成</translation>
    </message>
    <message>
        <source>打开目录</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>停止中</source>
        <translation>停止中</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>元器件已在列表中：%1</source>
        <translation>元器件已在列表中：%1</translation>
    </message>
    <message>
        <source>无效的LCSC元件编号：%1</source>
        <translation>无效的LCSC元件编号：%1</translation>
    </message>
    <message>
        <source>剪贴板中没有元器件编号</source>
        <translation>剪贴板中没有元器件编号</translation>
    </message>
    <message>
        <source>已添加 %1 个，跳过 %2 个</source>
        <translation>已添加 %1 个，跳过 %2 个</translation>
    </message>
    <message>
        <source>打开导出目录失败，请检查导出路径是否存在。</source>
        <translation>打开导出目录失败，请检查导出路径是否存在。</translation>
    </message>
    <message>
        <source>符号 Import Package</source>
        <translation>符号 Import Package</translation>
    </message>
    <message>
        <source>将符号和引脚语义写入 Allegro Import Package</source>
        <translation>将符号和引脚语义写入 Allegro Import Package</translation>
    </message>
    <message>
        <source>封装 Import Package</source>
        <translation>封装 Import Package</translation>
    </message>
    <message>
        <source>生成 Allegro 封装导入包，不直接生成 .dra/.psm/.pad</source>
        <translation>生成 Allegro 封装导入包，不直接生成 .dra/.psm/.pad</translation>
    </message>
    <message>
        <source>3D模型 (STEP)</source>
        <translation>3D模型 (STEP)</translation>
    </message>
    <message>
        <source>将 STEP 数据和坐标变换写入 Allegro Import Package</source>
        <translation>将 STEP 数据和坐标变换写入 Allegro Import Package</translation>
    </message>
    <message>
        <source>Allegro 导出说明：
- Import Package 包含规范化 Symbol、Footprint、Pin-Pad 关联和 STEP 数据
- 不生成原生 Allegro Symbol、OLB、.dra/.psm/.pad
- 需要在 Cadence Allegro 环境中继续生成目标库
- 不支持更新和重试模式
- Place Bound 缺失时会在诊断中说明回退策略</source>
        <translation>Allegro 导出说明：
- Import Package 包含规范化 Symbol、Footprint、Pin-Pad 关联和 STEP 数据
- 不生成原生 Allegro Symbol、OLB、.dra/.psm/.pad
- 需要在 Cadence Allegro 环境中继续生成目标库
- 不支持更新和重试模式
- Place Bound 缺失时会在诊断中说明回退策略</translation>
    </message>
    <message>
        <source>符号库 (.SchLib)</source>
        <translation>符号库 (.SchLib)</translation>
    </message>
    <message>
        <source>导出 Altium .SchLib 符号库文件</source>
        <translation>导出 Altium .SchLib 符号库文件</translation>
    </message>
    <message>
        <source>封装库 (.PcbLib)</source>
        <translation>封装库 (.PcbLib)</translation>
    </message>
    <message>
        <source>导出 Altium .PcbLib 封装库文件</source>
        <translation>导出 Altium .PcbLib 封装库文件</translation>
    </message>
    <message>
        <source>导出 STEP 格式 3D 模型</source>
        <translation>导出 STEP 格式 3D 模型</translation>
    </message>
    <message>
        <source>Altium 导出说明：
- 符号库导出为 .SchLib 格式
- 封装库导出为 .PcbLib 格式
- 3D 模型以 STEP 格式嵌入封装
- 生成的文件可直接在 Altium Designer 中打开</source>
        <translation>Altium 导出说明：
- 符号库导出为 .SchLib 格式
- 封装库导出为 .PcbLib 格式
- 3D 模型以 STEP 格式嵌入封装
- 生成的文件可直接在 Altium Designer 中打开</translation>
    </message>
    <message>
        <source>打开导出目录</source>
        <translation>打开导出目录</translation>
    </message>
    <message>
        <source>重试失败项</source>
        <translation>重试失败项</translation>
    </message>
    <message>
        <source>不支持重试，请重新导出</source>
        <translation>不支持重试，请重新导出</translation>
    </message>
    <message>
        <source>开始转换</source>
        <translation>开始转换</translation>
    </message>
    <message>
        <source>正在停止...</source>
        <translation>正在停止...</translation>
    </message>
    <message>
        <source>停止转换</source>
        <translation>停止转换</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>转换进度</source>
        <translation>转换进度</translation>
    </message>
    <message>
        <source>数据抓取</source>
        <translation>数据抓取</translation>
    </message>
    <message>
        <source>数据处理</source>
        <translation>数据处理</translation>
    </message>
    <message>
        <source>文件写入</source>
        <translation>文件写入</translation>
    </message>
    <message>
        <source>转换结果</source>
        <translation>转换结果</translation>
    </message>
    <message>
        <source>导出设置</source>
        <translation>导出设置</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>基础配置</source>
        <translation>基础配置</translation>
    </message>
    <message>
        <source>输出路径</source>
        <translation>输出路径</translation>
    </message>
    <message>
        <source>LibrePCB：项目根目录或 project/library 可自动安装；普通目录需将生成的 .lplib 复制到 Workspace/data/libraries/local/。</source>
        <translation>LibrePCB：项目根目录或 project/library 可自动安装；普通目录需将生成的 .lplib 复制到 Workspace/data/libraries/local/。</translation>
    </message>
    <message>
        <source>库名称</source>
        <translation>库名称</translation>
    </message>
    <message>
        <source>输入库名称</source>
        <translation>输入库名称</translation>
    </message>
    <message>
        <source>缓存配置</source>
        <translation>缓存配置</translation>
    </message>
    <message>
        <source>缓存目录</source>
        <translation>缓存目录</translation>
    </message>
    <message>
        <source>默认缓存目录</source>
        <translation>默认缓存目录</translation>
    </message>
    <message>
        <source>磁盘缓存上限 (MB)</source>
        <translation>磁盘缓存上限 (MB)</translation>
    </message>
    <message>
        <source> 设置</source>
        <translation> 设置</translation>
    </message>
    <message>
        <source>导出选项</source>
        <translation>导出选项</translation>
    </message>
    <message>
        <source>通用选项</source>
        <translation>通用选项</translation>
    </message>
    <message>
        <source>预览图</source>
        <translation>预览图</translation>
    </message>
    <message>
        <source>导出元件预览图</source>
        <translation>导出元件预览图</translation>
    </message>
    <message>
        <source>数据手册</source>
        <translation>数据手册</translation>
    </message>
    <message>
        <source>导出元件数据手册</source>
        <translation>导出元件数据手册</translation>
    </message>
    <message>
        <source>导出模式</source>
        <translation>导出模式</translation>
    </message>
    <message>
        <source>追加模式（不支持）</source>
        <translation>追加模式（不支持）</translation>
    </message>
    <message>
        <source>追加模式</source>
        <translation>追加模式</translation>
    </message>
    <message>
        <source>更新模式</source>
        <translation>更新模式</translation>
    </message>
    <message>
        <source>完整覆盖</source>
        <translation>完整覆盖</translation>
    </message>
    <message>
        <source>覆盖模式</source>
        <translation>覆盖模式</translation>
    </message>
    <message>
        <source>当前目标仅支持覆盖模式；追加和更新不可用</source>
        <translation>当前目标仅支持覆盖模式；追加和更新不可用</translation>
    </message>
    <message>
        <source>追加：保留已有库内容，只加入新的元器件；已有同名内容不会被覆盖</source>
        <translation>追加：保留已有库内容，只加入新的元器件；已有同名内容不会被覆盖</translation>
    </message>
    <message>
        <source>更新：在已有库基础上处理缺失或变化内容，并保留未参与本次导出的内容</source>
        <translation>更新：在已有库基础上处理缺失或变化内容，并保留未参与本次导出的内容</translation>
    </message>
    <message>
        <source>覆盖：重新生成完整库并替换已有输出，请确认输出路径中的旧库可以被替换</source>
        <translation>覆盖：重新生成完整库并替换已有输出，请确认输出路径中的旧库可以被替换</translation>
    </message>
    <message>
        <source>正在导出中...</source>
        <translation>正在导出中...</translation>
    </message>
    <message>
        <source>请先添加元器件</source>
        <translation>请先添加元器件</translation>
    </message>
    <message>
        <source>请至少选择一种导出类型</source>
        <translation>请至少选择一种导出类型</translation>
    </message>
    <message>
        <source>将处理 %1 个已验证的 Corvane 缓存条目，并移入系统回收站。未知文件、目录和无法验证的内容会保留；如果回收站不可用，原数据不会被删除。是否继续？</source>
        <translation>将处理 %1 个已验证的 Corvane 缓存条目，并移入系统回收站。未知文件、目录和无法验证的内容会保留；如果回收站不可用，原数据不会被删除。是否继续？</translation>
    </message>
    <message>
        <source>导出统计</source>
        <translation>导出统计</translation>
    </message>
    <message>
        <source>确认清空缓存</source>
        <translation>确认清空缓存</translation>
    </message>
    <message>
        <source>移入回收站</source>
        <translation>移入回收站</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>基本统计</source>
        <translation>基本统计</translation>
    </message>
    <message>
        <source>总数</source>
        <translation>总数</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>成功率</source>
        <translation>成功率</translation>
    </message>
    <message>
        <source>抓取进度</source>
        <translation>抓取进度</translation>
    </message>
    <message>
        <source>处理进度</source>
        <translation>处理进度</translation>
    </message>
    <message>
        <source>写入进度</source>
        <translation>写入进度</translation>
    </message>
    <message>
        <source>导出详情</source>
        <translation>导出详情</translation>
    </message>
    <message>
        <source>符号</source>
        <translation>符号</translation>
    </message>
    <message>
        <source>封装</source>
        <translation>封装</translation>
    </message>
    <message>
        <source>3D模型</source>
        <translation>3D模型</translation>
    </message>
    <message>
        <source>手册</source>
        <translation>手册</translation>
    </message>
    <message>
        <source>打开输出目录</source>
        <translation>打开输出目录</translation>
    </message>
    <message>
        <source>清空缓存</source>
        <translation>清空缓存</translation>
    </message>
    <message>
        <source>打开缓存目录</source>
        <translation>打开缓存目录</translation>
    </message>
    <message>
        <source>符号库</source>
        <translation>符号库</translation>
    </message>
    <message>
        <source>导出 .kicad_sym 符号库文件</source>
        <translation>导出 .kicad_sym 符号库文件</translation>
    </message>
    <message>
        <source>封装库</source>
        <translation>封装库</translation>
    </message>
    <message>
        <source>导出 .kicad_mod 封装库文件</source>
        <translation>导出 .kicad_mod 封装库文件</translation>
    </message>
    <message>
        <source>导出 WRL/STEP 3D 模型文件</source>
        <translation>导出 WRL/STEP 3D 模型文件</translation>
    </message>
    <message>
        <source>相对</source>
        <translation>相对</translation>
    </message>
    <message>
        <source>绝对</source>
        <translation>绝对</translation>
    </message>
    <message>
        <source>符号库描述</source>
        <translation>符号库描述</translation>
    </message>
    <message>
        <source>输入符号库描述</source>
        <translation>输入符号库描述</translation>
    </message>
    <message>
        <source>封装库描述</source>
        <translation>封装库描述</translation>
    </message>
    <message>
        <source>输入封装库描述</source>
        <translation>输入封装库描述</translation>
    </message>
    <message>
        <source>PADS PCB Decal 封装</source>
        <translation>PADS PCB Decal 封装</translation>
    </message>
    <message>
        <source>生成 PADS Parts Library ASCII .d 封装文件</source>
        <translation>生成 PADS Parts Library ASCII .d 封装文件</translation>
    </message>
    <message>
        <source>PADS 导出说明：
- 符号输出为 ASCII Schematic Decal（.c）和 Part Type（.p）
- 封装输出为 ASCII PCB Decal（.d）
- 3D 模型由独立阶段输出，不写入原生关联
- 不支持更新、追加和重试模式
- 无法无损表达的图元会在导出诊断中报告错误</source>
        <translation>PADS 导出说明：
- 符号输出为 ASCII Schematic Decal（.c）和 Part Type（.p）
- 封装输出为 ASCII PCB Decal（.d）
- 3D 模型由独立阶段输出，不写入原生关联
- 不支持更新、追加和重试模式
- 无法无损表达的图元会在导出诊断中报告错误</translation>
    </message>
    <message>
        <source>导出中</source>
        <translation>导出中</translation>
    </message>
    <message>
        <source>重试失败</source>
        <translation>重试失败</translation>
    </message>
    <message>
        <source>开始导出</source>
        <translation>开始导出</translation>
    </message>
    <message>
        <source>展开设置</source>
        <translation>展开设置</translation>
    </message>
    <message>
        <source>收起设置</source>
        <translation>收起设置</translation>
    </message>
    <message>
        <source>输出配置</source>
        <translation>输出配置</translation>
    </message>
    <message>
        <source>选择目录...</source>
        <translation>选择目录...</translation>
    </message>
    <message>
        <source>LibrePCB：选择项目根目录或项目的 library 目录可自动安装到项目和 Workspace 本地库；选择普通目录时，将生成 .lplib 目录，需手动复制到 Workspace/data/libraries/local/。</source>
        <translation>LibrePCB：选择项目根目录或项目的 library 目录可自动安装到项目和 Workspace 本地库；选择普通目录时，将生成 .lplib 目录，需手动复制到 Workspace/data/libraries/local/。</translation>
    </message>
    <message>
        <source>导出内容</source>
        <translation>导出内容</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 只保存符号和封装名称关联，PCB 封装几何需要单独导出</source>
        <translation>OrCAD Capture XML 只保存符号和封装名称关联，PCB 封装几何需要单独导出</translation>
    </message>
    <message>
        <source>3D 模型</source>
        <translation>3D 模型</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>Xpedition 导出说明：
- 符号库导出为 _Symbols.zip
- 封装库导出为 _Footprints.zip
- 三维模型由独立阶段输出为 WRL/STEP 文件，不写入原生关联
- 当前仅支持覆盖导出，不支持追加、更新或重试
- 当前支持基础引脚、矩形、折线、圆形和圆弧图元</source>
        <translation>Xpedition 导出说明：
- 符号库导出为 _Symbols.zip
- 封装库导出为 _Footprints.zip
- 三维模型由独立阶段输出为 WRL/STEP 文件，不写入原生关联
- 当前仅支持覆盖导出，不支持追加、更新或重试
- 当前支持基础引脚、矩形、折线、圆形和圆弧图元</translation>
    </message>
    <message>
        <source>LibrePCB 导出说明：
- 原生库只支持完整覆盖导出
- 不支持追加、更新或失败重试
- 符号必须是单部件，缺失或重复引脚编号会拒绝导出
- 不可表达的焊盘和图元会产生诊断或拒绝导出
- 三维模型使用 IR 中的 STEP 数据，WRL 选项不可用</source>
        <translation>LibrePCB 导出说明：
- 原生库只支持完整覆盖导出
- 不支持追加、更新或失败重试
- 符号必须是单部件，缺失或重复引脚编号会拒绝导出
- 不可表达的焊盘和图元会产生诊断或拒绝导出
- 三维模型使用 IR 中的 STEP 数据，WRL 选项不可用</translation>
    </message>
    <message>
        <source>运行策略</source>
        <translation>运行策略</translation>
    </message>
    <message>
        <source>追加（不支持）</source>
        <translation>追加（不支持）</translation>
    </message>
    <message>
        <source>更新（不支持）</source>
        <translation>更新（不支持）</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>追加</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>覆盖</translation>
    </message>
    <message>
        <source>覆盖：重新生成完整库；当前目标不支持追加、更新或失败重试</source>
        <translation>覆盖：重新生成完整库；当前目标不支持追加、更新或失败重试</translation>
    </message>
    <message>
        <source>覆盖：重新生成完整库并替换已有输出，请确认旧库可以被替换</source>
        <translation>覆盖：重新生成完整库并替换已有输出，请确认旧库可以被替换</translation>
    </message>
    <message>
        <source>弱网模式</source>
        <translation>弱网模式</translation>
    </message>
    <message>
        <source>库信息 (可选)</source>
        <translation>库信息 (可选)</translation>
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
        <translation>Horizon EDA 原生 Pool：导出后自动更新官方索引并注册到 Horizon；已运行的 Horizon 需要重新加载或重启。</translation>
    </message>
    <message>
        <source>_Symbols.zip / _Footprints.zip</source>
        <translation>_Symbols.zip / _Footprints.zip</translation>
    </message>
    <message>
        <source>.c/.p/.d 符号、器件和 PCB 封装</source>
        <translation>.c/.p/.d 符号、器件和 PCB 封装</translation>
    </message>
    <message>
        <source>.lbr 符号、封装和器件</source>
        <translation>.lbr 符号、封装和器件</translation>
    </message>
    <message>
        <source>.lia 原理图和 PCB 库</source>
        <translation>.lia 原理图和 PCB 库</translation>
    </message>
    <message>
        <source>.lib 符号、封装和器件</source>
        <translation>.lib 符号、封装和器件</translation>
    </message>
    <message>
        <source>符号、封装导入包和 3D 数据</source>
        <translation>符号、封装导入包和 3D 数据</translation>
    </message>
    <message>
        <source>OrCAD XML 符号库（封装名称关联）</source>
        <translation>OrCAD XML 符号库（封装名称关联）</translation>
    </message>
    <message>
        <source>目标格式</source>
        <translation>目标格式</translation>
    </message>
    <message>
        <source>导出未进行，未写入任何文件</source>
        <translation>导出未进行，未写入任何文件</translation>
    </message>
    <message>
        <source>结果列表已恢复为本次导出之前的状态，可以再次开始导出。</source>
        <translation>结果列表已恢复为本次导出之前的状态，可以再次开始导出。</translation>
    </message>
    <message>
        <source>转换已取消</source>
        <translation>转换已取消</translation>
    </message>
    <message>
        <source>转换结束，%1 个失败</source>
        <translation>转换结束，%1 个失败</translation>
    </message>
    <message>
        <source>导出统计（已取消）</source>
        <translation>导出统计（已取消）</translation>
    </message>
    <message>
        <source>支持的文件</source>
        <translation>支持的文件</translation>
    </message>
    <message>
        <source>文本文件</source>
        <translation>文本文件</translation>
    </message>
    <message>
        <source>CSV 文件</source>
        <translation>CSV 文件</translation>
    </message>
    <message>
        <source>Excel 文件</source>
        <translation>Excel 文件</translation>
    </message>
    <message>
        <source>所有文件</source>
        <translation>所有文件</translation>
    </message>
</context>
<context>
    <name>SliderDialogBase</name>
    <message>
        <source>对话框</source>
        <translation>对话框</translation>
    </message>
    <message>
        <source>提示信息</source>
        <translation>提示信息</translation>
    </message>
</context>
<context>
    <name>ComponentListViewModel</name>
    <message>
        <source>元器件不存在（404）</source>
        <translation>元器件不存在（404）</translation>
    </message>
    <message>
        <source>网络错误，无法连接到服务，请检查网络后重试：%1</source>
        <translation>网络错误，无法连接到服务，请检查网络后重试：%1</translation>
    </message>
    <message>
        <source>正在解析 BOM 文件...</source>
        <translation>正在解析 BOM 文件...</translation>
    </message>
    <message>
        <source>BOM 文件已导入：新增 %1 个元器件，跳过 %2 个</source>
        <translation>BOM 文件已导入：新增 %1 个元器件，跳过 %2 个</translation>
    </message>
    <message>
        <source>BOM 文件中没有找到有效的元器件编号: %1</source>
        <translation>BOM 文件中没有找到有效的元器件编号: %1</translation>
    </message>
</context>
<context>
    <name>ComponentListItem</name>
    <message>
        <source>正在导出...</source>
        <translation>正在导出...</translation>
    </message>
    <message>
        <source>导出完成</source>
        <translation>导出完成</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>导出失败</translation>
    </message>
    <message>
        <source>正在验证 CAD 数据...</source>
        <translation>正在验证 CAD 数据...</translation>
    </message>
    <message>
        <source>正在获取预览图...</source>
        <translation>正在获取预览图...</translation>
    </message>
    <message>
        <source>验证失败</source>
        <translation>验证失败</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>已复制</translation>
    </message>
    <message>
        <source>编辑元器件描述</source>
        <translation>编辑元器件描述</translation>
    </message>
</context>
<context>
    <name>ComponentPreviewPopup</name>
    <message>
        <source>无预览图</source>
        <translation>无预览图</translation>
    </message>
</context>
<context>
    <name>ComponentToolbar</name>
    <message>
        <source>全部 (%1)</source>
        <translation>全部 (%1)</translation>
    </message>
    <message>
        <source>验证中 (%1)</source>
        <translation>验证中 (%1)</translation>
    </message>
    <message>
        <source>有效 (%1)</source>
        <translation>有效 (%1)</translation>
    </message>
    <message>
        <source>无效 (%1)</source>
        <translation>无效 (%1)</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Corvane - 元器件转换工具</source>
        <translation>Corvane - 元器件转换工具</translation>
    </message>
    <message>
        <source>确认退出</source>
        <translation>确认退出</translation>
    </message>
    <message>
        <source>转换正在进行中。退出将取消当前转换，已导出的文件会保留。确定要退出吗？</source>
        <translation>转换正在进行中。退出将取消当前转换，已导出的文件会保留。确定要退出吗？</translation>
    </message>
    <message>
        <source>强制退出</source>
        <translation>强制退出</translation>
    </message>
    <message>
        <source>继续转换</source>
        <translation>继续转换</translation>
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
        <translation>导出中 (%1)</translation>
    </message>
    <message>
        <source>成功 (%1)</source>
        <translation>成功 (%1)</translation>
    </message>
    <message>
        <source>失败 (%1)</source>
        <translation>失败 (%1)</translation>
    </message>
    <message>
        <source>全部 (%1)</source>
        <translation>全部 (%1)</translation>
    </message>
</context>
<context>
    <name>ResultListItem</name>
    <message>
        <source>已导出</source>
        <translation>已导出</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>处理中</source>
        <translation>处理中</translation>
    </message>
    <message>
        <source>已跳过</source>
        <translation>已跳过</translation>
    </message>
    <message>
        <source>未启用</source>
        <translation>未启用</translation>
    </message>
    <message>
        <source>等待中</source>
        <translation>等待中</translation>
    </message>
    <message>
        <source>已复制</source>
        <translation>已复制</translation>
    </message>
    <message>
        <source>符号: %1</source>
        <translation>符号: %1</translation>
    </message>
    <message>
        <source>封装: %1</source>
        <translation>封装: %1</translation>
    </message>
    <message>
        <source>3D模型: %1</source>
        <translation>3D模型: %1</translation>
    </message>
    <message>
        <source>预览图: %1</source>
        <translation>预览图: %1</translation>
    </message>
    <message>
        <source>手册: %1</source>
        <translation>手册: %1</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1：%2</translation>
    </message>
</context>
<context>
    <name>ExportMessages</name>
    <message>
        <source>未能读取元器件数据</source>
        <translation>未能读取元器件数据</translation>
    </message>
    <message>
        <source>导出已取消</source>
        <translation>导出已取消</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>已取消</translation>
    </message>
    <message>
        <source>LibrePCB 库缺少 STEP 3D 模型</source>
        <translation>LibrePCB 库缺少 STEP 3D 模型</translation>
    </message>
    <message>
        <source>Allegro Import Package 缺少 STEP 3D 模型</source>
        <translation>Allegro Import Package 缺少 STEP 3D 模型</translation>
    </message>
    <message>
        <source>Horizon Pool 缺少 STEP 3D 模型</source>
        <translation>Horizon Pool 缺少 STEP 3D 模型</translation>
    </message>
    <message>
        <source>STEP 3D 模型未嵌入 PcbLib</source>
        <translation>STEP 3D 模型未嵌入 PcbLib</translation>
    </message>
    <message>
        <source>Allegro Import Package 导出失败，3D 模型未写入最终包</source>
        <translation>Allegro Import Package 导出失败，3D 模型未写入最终包</translation>
    </message>
    <message>
        <source>LibrePCB 导出失败，3D 模型未写入最终库</source>
        <translation>LibrePCB 导出失败，3D 模型未写入最终库</translation>
    </message>
    <message>
        <source>Horizon Pool 导出失败，3D 模型未写入最终库</source>
        <translation>Horizon Pool 导出失败，3D 模型未写入最终库</translation>
    </message>
    <message>
        <source>Altium PcbLib 导出失败，3D 模型未写入最终库</source>
        <translation>Altium PcbLib 导出失败，3D 模型未写入最终库</translation>
    </message>
    <message>
        <source>库“%1”（%2）正在被另一个转换写入%3；未做任何更改。请在它完成后重试。</source>
        <translation>库“%1”（%2）正在被另一个转换写入%3；未做任何更改。请在它完成后重试。</translation>
    </message>
    <message>
        <source>（进程 %1）</source>
        <translation>（进程 %1）</translation>
    </message>
    <message>
        <source>%1：封装 %2 与 %3 的不同，已写为 %4</source>
        <translation>%1：封装 %2 与 %3 的不同，已写为 %4</translation>
    </message>
    <message>
        <source>%1：库中已有另一个封装 %2，已写为 %3</source>
        <translation>%1：库中已有另一个封装 %2，已写为 %3</translation>
    </message>
    <message>
        <source>%1：符号名 %2 已被占用，已写为 %3</source>
        <translation>%1：符号名 %2 已被占用，已写为 %3</translation>
    </message>
    <message>
        <source>%1：3D 模型 %2 属于另一个元器件，已保留；本元器件的模型写为 %3</source>
        <translation>%1：3D 模型 %2 属于另一个元器件，已保留；本元器件的模型写为 %3</translation>
    </message>
    <message>
        <source>Altium PcbLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1</source>
        <translation>Altium PcbLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1</translation>
    </message>
    <message>
        <source>符号库导出失败：%1</source>
        <translation>符号库导出失败：%1</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>只读文件系统</translation>
    </message>
    <message>
        <source>超出磁盘限额</source>
        <translation>超出磁盘限额</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>无法写入文件 %1：%2</translation>
    </message>
    <message>
        <source>无法写入 WRL 3D 模型：%1</source>
        <translation>无法写入 WRL 3D 模型：%1</translation>
    </message>
    <message>
        <source>无法写入 STEP 3D 模型：%1</source>
        <translation>无法写入 STEP 3D 模型：%1</translation>
    </message>
    <message>
        <source>设备上没有空间</source>
        <translation>设备上没有空间</translation>
    </message>
    <message>
        <source>权限不够</source>
        <translation>权限不够</translation>
    </message>
    <message>
        <source>封装库导出失败：%1</source>
        <translation>封装库导出失败：%1</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>没有写入权限</translation>
    </message>
    <message>
        <source>磁盘为只读</source>
        <translation>磁盘为只读</translation>
    </message>
    <message>
        <source>磁盘配额已用完</source>
        <translation>磁盘配额已用完</translation>
    </message>
    <message>
        <source>%1（%2）：%3</source>
        <translation>%1（%2）：%3</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1：%2</source>
        <translation>无法创建文件夹 %1：%2</translation>
    </message>
    <message>
        <source>符号库文件提交失败：%1</source>
        <translation>符号库文件提交失败：%1</translation>
    </message>
    <message>
        <source>3D 模型文件提交失败：%1</source>
        <translation>3D 模型文件提交失败：%1</translation>
    </message>
    <message>
        <source>预览图提交失败：%1</source>
        <translation>预览图提交失败：%1</translation>
    </message>
    <message>
        <source>数据手册提交失败：%1</source>
        <translation>数据手册提交失败：%1</translation>
    </message>
    <message>
        <source>3D 模型文件提交失败</source>
        <translation>3D 模型文件提交失败</translation>
    </message>
    <message>
        <source>预览图提交失败</source>
        <translation>预览图提交失败</translation>
    </message>
    <message>
        <source>数据手册提交失败</source>
        <translation>数据手册提交失败</translation>
    </message>
    <message>
        <source>库提交失败</source>
        <translation>库提交失败</translation>
    </message>
    <message>
        <source>无法创建 3D 模型的临时文件</source>
        <translation>无法创建 3D 模型的临时文件</translation>
    </message>
    <message>
        <source>未写入：它的封装未能写入</source>
        <translation>未写入：它的封装未能写入</translation>
    </message>
    <message>
        <source>未写入：它的符号未能写入</source>
        <translation>未写入：它的符号未能写入</translation>
    </message>
    <message>
        <source>未写入：本次转换没有库包含此元器件</source>
        <translation>未写入：本次转换没有库包含此元器件</translation>
    </message>
    <message>
        <source>不是目录</source>
        <translation>不是目录</translation>
    </message>
    <message>
        <source>路径上有文件挡住了文件夹</source>
        <translation>路径上有文件挡住了文件夹</translation>
    </message>
    <message>
        <source>没有那个文件或目录</source>
        <translation>没有那个文件或目录</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>文件已存在</translation>
    </message>
    <message>
        <source>是一个目录</source>
        <translation>是一个目录</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>文件名过长</translation>
    </message>
    <message>
        <source>符号连接的层数过多</source>
        <translation>符号连接的层数过多</translation>
    </message>
    <message>
        <source>输入/输出错误</source>
        <translation>输入/输出错误</translation>
    </message>
    <message>
        <source>无效的参数</source>
        <translation>无效的参数</translation>
    </message>
    <message>
        <source>设备或资源忙</source>
        <translation>设备或资源忙</translation>
    </message>
    <message>
        <source>目录非空</source>
        <translation>目录非空</translation>
    </message>
    <message>
        <source>文本文件忙</source>
        <translation>文本文件忙</translation>
    </message>
    <message>
        <source>打开的文件过多</source>
        <translation>打开的文件过多</translation>
    </message>
    <message>
        <source>系统中打开的文件过多</source>
        <translation>系统中打开的文件过多</translation>
    </message>
    <message>
        <source>无效的跨设备链接</source>
        <translation>无效的跨设备链接</translation>
    </message>
    <message>
        <source>断开的管道</source>
        <translation>断开的管道</translation>
    </message>
    <message>
        <source>过旧的文件控柄</source>
        <translation>过旧的文件控柄</translation>
    </message>
    <message>
        <source>结构需要清理</source>
        <translation>结构需要清理</translation>
    </message>
    <message>
        <source>错误的文件描述符</source>
        <translation>错误的文件描述符</translation>
    </message>
    <message>
        <source>不允许的操作</source>
        <translation>不允许的操作</translation>
    </message>
    <message>
        <source>无法分配内存</source>
        <translation>无法分配内存</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>文件过大</translation>
    </message>
    <message>
        <source>没有那个设备或地址</source>
        <translation>没有那个设备或地址</translation>
    </message>
    <message>
        <source>没有那个设备</source>
        <translation>没有那个设备</translation>
    </message>
    <message>
        <source>连接超时</source>
        <translation>连接超时</translation>
    </message>
    <message>
        <source>资源暂时不可用</source>
        <translation>资源暂时不可用</translation>
    </message>
    <message>
        <source>被中断的系统调用</source>
        <translation>被中断的系统调用</translation>
    </message>
    <message>
        <source>传输端点尚未连接</source>
        <translation>传输端点尚未连接</translation>
    </message>
    <message>
        <source>对已定义的数据类型来说值过大</source>
        <translation>对已定义的数据类型来说值过大</translation>
    </message>
    <message>
        <source>过多的链接</source>
        <translation>过多的链接</translation>
    </message>
    <message>
        <source>不支持的操作</source>
        <translation>不支持的操作</translation>
    </message>
    <message>
        <source>操作已取消</source>
        <translation>操作已取消</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>库表现在是一个链接</source>
        <translation>库表现在是一个链接</translation>
    </message>
    <message>
        <source>库表不是一个完整的列表</source>
        <translation>库表不是一个完整的列表</translation>
    </message>
    <message>
        <source>另一个转换正在向其中添加</source>
        <translation>另一个转换正在向其中添加</translation>
    </message>
    <message>
        <source>未修改库表 %1：%2。请手动将库“%3”添加到该表中。</source>
        <translation>未修改库表 %1：%2。请手动将库“%3”添加到该表中。</translation>
    </message>
    <message>
        <source>未写入导入说明 %1：%2。请手动将库“%3”添加到 KiCad 项目的库表中。</source>
        <translation>未写入导入说明 %1：%2。请手动将库“%3”添加到 KiCad 项目的库表中。</translation>
    </message>
    <message>
        <source>它是一个链接</source>
        <translation>它是一个链接</translation>
    </message>
    <message>
        <source>无法获得它的锁</source>
        <translation>无法获得它的锁</translation>
    </message>
    <message>
        <source>无法读取</source>
        <translation>无法读取</translation>
    </message>
    <message>
        <source>它不是一个完整的列表</source>
        <translation>它不是一个完整的列表</translation>
    </message>
    <message>
        <source>无法写入</source>
        <translation>无法写入</translation>
    </message>
    <message>
        <source>无法打开现有的符号库以读取：%1</source>
        <translation>无法打开现有的符号库以读取：%1</translation>
    </message>
    <message>
        <source>无法删除残留的临时符号库：%1</source>
        <translation>无法删除残留的临时符号库：%1</translation>
    </message>
    <message>
        <source>无法打开现有的符号库以复制：%1</source>
        <translation>无法打开现有的符号库以复制：%1</translation>
    </message>
    <message>
        <source>无法创建用于复制的临时符号库：%1</source>
        <translation>无法创建用于复制的临时符号库：%1</translation>
    </message>
    <message>
        <source>无法读取现有的符号库：%1</source>
        <translation>无法读取现有的符号库：%1</translation>
    </message>
    <message>
        <source>无法写入临时的符号库副本：%1</source>
        <translation>无法写入临时的符号库副本：%1</translation>
    </message>
    <message>
        <source>目录型符号库不支持伴随文件: %1</source>
        <translation>目录型符号库不支持伴随文件: %1</translation>
    </message>
    <message>
        <source>符号伴随文件的名称无效：%1</source>
        <translation>符号伴随文件的名称无效：%1</translation>
    </message>
    <message>
        <source>符号伴随文件已存在，且未允许覆盖：%1</source>
        <translation>符号伴随文件已存在，且未允许覆盖：%1</translation>
    </message>
    <message>
        <source>无法写入符号伴随文件：%1</source>
        <translation>无法写入符号伴随文件：%1</translation>
    </message>
    <message>
        <source>Xpedition 符号 ZIP 已存在且当前禁止覆盖: %1</source>
        <translation>Xpedition 符号 ZIP 已存在且当前禁止覆盖: %1</translation>
    </message>
    <message>
        <source>Xpedition 封装 ZIP 已存在且当前禁止覆盖: %1</source>
        <translation>Xpedition 封装 ZIP 已存在且当前禁止覆盖: %1</translation>
    </message>
    <message>
        <source>Allegro Import Package 已存在且当前禁止覆盖: %1</source>
        <translation>Allegro Import Package 已存在且当前禁止覆盖: %1</translation>
    </message>
    <message>
        <source>PADS ASCII 封装库已存在且当前禁止覆盖: %1</source>
        <translation>PADS ASCII 封装库已存在且当前禁止覆盖: %1</translation>
    </message>
    <message>
        <source>Eagle XML 封装库已存在且当前禁止覆盖: %1</source>
        <translation>Eagle XML 封装库已存在且当前禁止覆盖: %1</translation>
    </message>
    <message>
        <source>P-CAD ASCII 封装库已存在且当前禁止覆盖: %1</source>
        <translation>P-CAD ASCII 封装库已存在且当前禁止覆盖: %1</translation>
    </message>
    <message>
        <source>CADSTAR ASCII 库已存在且当前禁止覆盖: %1</source>
        <translation>CADSTAR ASCII 库已存在且当前禁止覆盖: %1</translation>
    </message>
    <message>
        <source>LibrePCB 原生库已存在且当前禁止覆盖: %1</source>
        <translation>LibrePCB 原生库已存在且当前禁止覆盖: %1</translation>
    </message>
    <message>
        <source>LibrePCB 工作区库已存在且当前禁止覆盖: %1</source>
        <translation>LibrePCB 工作区库已存在且当前禁止覆盖: %1</translation>
    </message>
    <message>
        <source>Horizon Pool 现有内容无法安全复制到临时目录，已保留原库: %1</source>
        <translation>Horizon Pool 现有内容无法安全复制到临时目录，已保留原库: %1</translation>
    </message>
    <message>
        <source>现有的封装库无法安全复制到临时文件夹，已保留原库：%1</source>
        <translation>现有的封装库无法安全复制到临时文件夹，已保留原库：%1</translation>
    </message>
    <message>
        <source>Horizon Pool 官方更新失败，原有库未修改：%1</source>
        <translation>Horizon Pool 官方更新失败，原有库未修改：%1</translation>
    </message>
    <message>
        <source>无法将暂存的文件可靠地写入磁盘：%1</source>
        <translation>无法将暂存的文件可靠地写入磁盘：%1</translation>
    </message>
    <message>
        <source>Horizon Pool 已生成，但官方注册失败：%1</source>
        <translation>Horizon Pool 已生成，但官方注册失败：%1</translation>
    </message>
    <message>
        <source>LibrePCB 工作区库准备失败，未修改项目或工作区库: %1</source>
        <translation>LibrePCB 工作区库准备失败，未修改项目或工作区库: %1</translation>
    </message>
    <message>
        <source>LibrePCB 项目库合并失败，已保留原项目库: %1</source>
        <translation>LibrePCB 项目库合并失败，已保留原项目库: %1</translation>
    </message>
    <message>
        <source>3D 关联清单已存在且禁止覆盖：%1</source>
        <translation>3D 关联清单已存在且禁止覆盖：%1</translation>
    </message>
    <message>
        <source>无法写入 3D 关联清单：%1</source>
        <translation>无法写入 3D 关联清单：%1</translation>
    </message>
    <message>
        <source>无法为目标格式创建符号写入器</source>
        <translation>无法为目标格式创建符号写入器</translation>
    </message>
    <message>
        <source>无法为目标格式创建封装写入器</source>
        <translation>无法为目标格式创建封装写入器</translation>
    </message>
    <message>
        <source>Xpedition 符号 ZIP 暂不支持更新或重试模式，请选择覆盖导出</source>
        <translation>Xpedition 符号 ZIP 暂不支持更新或重试模式，请选择覆盖导出</translation>
    </message>
    <message>
        <source>Xpedition 封装 ZIP 暂不支持更新或重试模式，请选择覆盖导出</source>
        <translation>Xpedition 封装 ZIP 暂不支持更新或重试模式，请选择覆盖导出</translation>
    </message>
    <message>
        <source>Allegro Import Package 不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>Allegro Import Package 不支持更新或重试模式，请选择完整覆盖导出</translation>
    </message>
    <message>
        <source>PADS ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>PADS ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出</translation>
    </message>
    <message>
        <source>Eagle XML 封装库不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>Eagle XML 封装库不支持更新或重试模式，请选择完整覆盖导出</translation>
    </message>
    <message>
        <source>P-CAD ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>P-CAD ASCII 封装库不支持更新或重试模式，请选择完整覆盖导出</translation>
    </message>
    <message>
        <source>CADSTAR ASCII 库不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>CADSTAR ASCII 库不支持更新或重试模式，请选择完整覆盖导出</translation>
    </message>
    <message>
        <source>LibrePCB 原生库暂不支持更新或重试模式，请选择完整覆盖导出</source>
        <translation>LibrePCB 原生库暂不支持更新或重试模式，请选择完整覆盖导出</translation>
    </message>
    <message>
        <source>没有元器件数据</source>
        <translation>没有元器件数据</translation>
    </message>
    <message>
        <source>没有符号数据</source>
        <translation>没有符号数据</translation>
    </message>
    <message>
        <source>没有封装数据</source>
        <translation>没有封装数据</translation>
    </message>
    <message>
        <source>没有 3D 模型</source>
        <translation>没有 3D 模型</translation>
    </message>
    <message>
        <source>没有可用的数据</source>
        <translation>没有可用的数据</translation>
    </message>
    <message>
        <source>无法创建临时路径</source>
        <translation>无法创建临时路径</translation>
    </message>
    <message>
        <source>未给出原因</source>
        <translation>未给出原因</translation>
    </message>
    <message>
        <source>文件结构尚未建立</source>
        <translation>文件结构尚未建立</translation>
    </message>
    <message>
        <source>要写入的数据缺失</source>
        <translation>要写入的数据缺失</translation>
    </message>
    <message>
        <source>无法创建导出任务</source>
        <translation>无法创建导出任务</translation>
    </message>
    <message>
        <source>内部错误：导出任务不可用</source>
        <translation>内部错误：导出任务不可用</translation>
    </message>
    <message>
        <source>写入器拒绝了此元器件</source>
        <translation>写入器拒绝了此元器件</translation>
    </message>
    <message>
        <source>预加载尚未完成</source>
        <translation>预加载尚未完成</translation>
    </message>
    <message>
        <source>没有要导出的元器件</source>
        <translation>没有要导出的元器件</translation>
    </message>
    <message>
        <source>预加载后没有可导出的元器件</source>
        <translation>预加载后没有可导出的元器件</translation>
    </message>
    <message>
        <source>元器件编号无效</source>
        <translation>元器件编号无效</translation>
    </message>
    <message>
        <source>未找到有效数据</source>
        <translation>未找到有效数据</translation>
    </message>
    <message>
        <source>元器件数据不完整</source>
        <translation>元器件数据不完整</translation>
    </message>
    <message>
        <source>无法下载 STEP 数据</source>
        <translation>无法下载 STEP 数据</translation>
    </message>
    <message>
        <source>下载的 STEP 数据结构无效</source>
        <translation>下载的 STEP 数据结构无效</translation>
    </message>
    <message>
        <source>3D 模型文件已存在</source>
        <translation>3D 模型文件已存在</translation>
    </message>
    <message>
        <source>3D 模型文件已部分存在，且未允许覆盖</source>
        <translation>3D 模型文件已部分存在，且未允许覆盖</translation>
    </message>
    <message>
        <source>未选择 3D 模型或格式</source>
        <translation>未选择 3D 模型或格式</translation>
    </message>
    <message>
        <source>没有可用的预览图</source>
        <translation>没有可用的预览图</translation>
    </message>
    <message>
        <source>预览图下载失败</source>
        <translation>预览图下载失败</translation>
    </message>
    <message>
        <source>未能导出任何预览图</source>
        <translation>未能导出任何预览图</translation>
    </message>
    <message>
        <source>没有可用的数据手册</source>
        <translation>没有可用的数据手册</translation>
    </message>
    <message>
        <source>无法从缓存的地址下载数据手册</source>
        <translation>无法从缓存的地址下载数据手册</translation>
    </message>
    <message>
        <source>其中有符号链接</source>
        <translation>其中有符号链接</translation>
    </message>
    <message>
        <source>要打开的文件是一个目录</source>
        <translation>要打开的文件是一个目录</translation>
    </message>
    <message>
        <source>符号名称无效：“%1”</source>
        <translation>符号名称无效：“%1”</translation>
    </message>
    <message>
        <source>无法打开现有的库来读取：%1</source>
        <translation>无法打开现有的库来读取：%1</translation>
    </message>
    <message>
        <source>现有的符号库 %1 无法读取：%2</source>
        <translation>现有的符号库 %1 无法读取：%2</translation>
    </message>
    <message>
        <source>无法读取现有的库 %1：%2</source>
        <translation>无法读取现有的库 %1：%2</translation>
    </message>
    <message>
        <source>无法将封装库 %1 可靠地写入磁盘：%2</source>
        <translation>无法将封装库 %1 可靠地写入磁盘：%2</translation>
    </message>
    <message>
        <source>无法创建封装库文件夹：%1</source>
        <translation>无法创建封装库文件夹：%1</translation>
    </message>
    <message>
        <source>第 %1 行：库结束之后还有文本</source>
        <translation>第 %1 行：库结束之后还有文本</translation>
    </message>
    <message>
        <source>第 %1 行：多余的“)”</source>
        <translation>第 %1 行：多余的“)”</translation>
    </message>
    <message>
        <source>第 %1 行：库之外的文本</source>
        <translation>第 %1 行：库之外的文本</translation>
    </message>
    <message>
        <source>第 %1 行：字符串没有结束</source>
        <translation>第 %1 行：字符串没有结束</translation>
    </message>
    <message>
        <source>第 %1 行的“(”没有闭合</source>
        <translation>第 %1 行的“(”没有闭合</translation>
    </message>
    <message>
        <source>无法读取库：%1</source>
        <translation>无法读取库：%1</translation>
    </message>
    <message>
        <source>不是 KiCad 符号库</source>
        <translation>不是 KiCad 符号库</translation>
    </message>
    <message>
        <source>Horizon: 未找到 Horizon Pool 工具（Horizon 导出组件不可用）</source>
        <translation>Horizon: 未找到 Horizon Pool 工具（Horizon 导出组件不可用）</translation>
    </message>
    <message>
        <source>目标格式未提供组合库符号导出器</source>
        <translation>目标格式未提供组合库符号导出器</translation>
    </message>
</context>
<context>
    <name>ExportStatus</name>
    <message>
        <source>就绪</source>
        <translation>就绪</translation>
    </message>
    <message>
        <source>导出服务不可用</source>
        <translation>导出服务不可用</translation>
    </message>
    <message>
        <source>没有要导出的元器件</source>
        <translation>没有要导出的元器件</translation>
    </message>
    <message>
        <source>正在预加载元器件数据...</source>
        <translation>正在预加载元器件数据...</translation>
    </message>
    <message>
        <source>正在预加载... %1/%2</source>
        <translation>正在预加载... %1/%2</translation>
    </message>
    <message>
        <source>正在预加载... %1/%2（%3）</source>
        <translation>正在预加载... %1/%2（%3）</translation>
    </message>
    <message>
        <source>正在预加载元器件...</source>
        <translation>正在预加载元器件...</translation>
    </message>
    <message>
        <source>正在开始导出...</source>
        <translation>正在开始导出...</translation>
    </message>
    <message>
        <source>预加载完成，%1 个错误</source>
        <translation>预加载完成，%1 个错误</translation>
    </message>
    <message>
        <source>正在导出元器件...</source>
        <translation>正在导出元器件...</translation>
    </message>
    <message>
        <source>导出完成</source>
        <translation>导出完成</translation>
    </message>
    <message>
        <source>导出成功完成</source>
        <translation>导出成功完成</translation>
    </message>
    <message>
        <source>导出完成，%1 个错误</source>
        <translation>导出完成，%1 个错误</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>导出失败</translation>
    </message>
    <message>
        <source>未写入任何 3D 模型（缺少 %1 个）</source>
        <translation>未写入任何 3D 模型（缺少 %1 个）</translation>
    </message>
    <message>
        <source>%2 个 3D 模型中有 %1 个未写入</source>
        <translation>%2 个 3D 模型中有 %1 个未写入</translation>
    </message>
    <message>
        <source>已替换现有的库 %1（此格式无法合并）；原来的库在 %2 中保留三天（或直到它有三个更新的备份）</source>
        <translation>已替换现有的库 %1（此格式无法合并）；原来的库在 %2 中保留三天（或直到它有三个更新的备份）</translation>
    </message>
    <message>
        <source>导出失败：%1</source>
        <translation>导出失败：%1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>；</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>导出完成，%1 个错误：%2（%3），位于 %4</source>
        <translation>导出完成，%1 个错误：%2（%3），位于 %4</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>磁盘已满</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>没有写入权限</translation>
    </message>
    <message>
        <source>磁盘为只读</source>
        <translation>磁盘为只读</translation>
    </message>
    <message>
        <source>磁盘配额已用完</source>
        <translation>磁盘配额已用完</translation>
    </message>
    <message>
        <source>路径上有文件挡住了文件夹</source>
        <translation>路径上有文件挡住了文件夹</translation>
    </message>
</context>
<context>
    <name>FileDialog</name>
    <message>
        <source>File name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>筛选</translation>
    </message>
</context>
<context>
    <name>QXmlStream</name>
    <message>
        <source>Premature end of document.</source>
        <translation>文档过早结束。</translation>
    </message>
</context>
<context>
    <name>LibrePcbMessages</name>
    <message>
        <source>LibrePCB: 优先 VRML 选项不适用于原生库导出，使用 IR 中的模型数据</source>
        <translation>LibrePCB: 优先 VRML 选项不适用于原生库导出，使用 IR 中的模型数据</translation>
    </message>
    <message>
        <source>LibrePCB: 外部三维模型路径选项不会改变原生库中的内嵌模型路径</source>
        <translation>LibrePCB: 外部三维模型路径选项不会改变原生库中的内嵌模型路径</translation>
    </message>
    <message>
        <source>LibrePCB: 原生 .lplib 导出暂不支持追加或更新模式</source>
        <translation>LibrePCB: 原生 .lplib 导出暂不支持追加或更新模式</translation>
    </message>
    <message>
        <source>LibrePCB: 外部三维模型目录不会被扫描，仅导出 IR 中的模型数据：%1</source>
        <translation>LibrePCB: 外部三维模型目录不会被扫描，仅导出 IR 中的模型数据：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 名称清理后发生库元素冲突：%1</source>
        <translation>LibrePCB: 名称清理后发生库元素冲突：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 外部三维模型路径未读取，仅接受 IR 中的模型数据：%1</source>
        <translation>LibrePCB: 外部三维模型路径未读取，仅接受 IR 中的模型数据：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 组件 %1 缺少符号或封装，无法建立完整关联</source>
        <translation>LibrePCB: 组件 %1 缺少符号或封装，无法建立完整关联</translation>
    </message>
    <message>
        <source>LibrePCB: 组件数据手册地址未写入器件属性：%1</source>
        <translation>LibrePCB: 组件数据手册地址未写入器件属性：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 组件 %1 存在空引脚编号，无法建立信号映射</source>
        <translation>LibrePCB: 组件 %1 存在空引脚编号，无法建立信号映射</translation>
    </message>
    <message>
        <source>LibrePCB: 组件 %1 存在重复引脚编号，无法建立唯一信号映射：%2</source>
        <translation>LibrePCB: 组件 %1 存在重复引脚编号，无法建立唯一信号映射：%2</translation>
    </message>
    <message>
        <source>LibrePCB: 非圆椭圆焊盘无法准确表达：%1</source>
        <translation>LibrePCB: 非圆椭圆焊盘无法准确表达：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 当前 IR 未保存圆角半径，拒绝将圆角矩形静默降级为矩形：%1</source>
        <translation>LibrePCB: 当前 IR 未保存圆角半径，拒绝将圆角矩形静默降级为矩形：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 多边形焊盘缺少有效顶点：%1</source>
        <translation>LibrePCB: 多边形焊盘缺少有效顶点：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 梯形焊盘缺少有效顶点，无法保留形状：%1</source>
        <translation>LibrePCB: 梯形焊盘缺少有效顶点，无法保留形状：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 未知焊盘形状，拒绝导出：%1</source>
        <translation>LibrePCB: 未知焊盘形状，拒绝导出：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 输出路径不是目录：%1</source>
        <translation>LibrePCB: 输出路径不是目录：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 创建库目录失败：%1</source>
        <translation>LibrePCB: 创建库目录失败：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 创建分类目录失败：%1</source>
        <translation>LibrePCB: 创建分类目录失败：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 创建元素目录失败：%1</source>
        <translation>LibrePCB: 创建元素目录失败：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 写入文件失败：%1</source>
        <translation>LibrePCB: 写入文件失败：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 已跳过 %1 个三维模型，因为当前导出选项未启用三维数据</source>
        <translation>LibrePCB: 已跳过 %1 个三维模型，因为当前导出选项未启用三维数据</translation>
    </message>
    <message>
        <source>LibrePCB: 仅复制 OBJ 三维模型，目标环境可能需要转换为 STEP：%1</source>
        <translation>LibrePCB: 仅复制 OBJ 三维模型，目标环境可能需要转换为 STEP：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 三维模型没有可写入的 STEP/OBJ 数据：%1</source>
        <translation>LibrePCB: 三维模型没有可写入的 STEP/OBJ 数据：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装名称为空</source>
        <translation>LibrePCB: 封装名称为空</translation>
    </message>
    <message>
        <source>LibrePCB: 封装高度不会写入二维库定义：%1</source>
        <translation>LibrePCB: 封装高度不会写入二维库定义：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 已将绝对坐标归一化到封装原点</source>
        <translation>LibrePCB: 封装 %1 已将绝对坐标归一化到封装原点</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 存在重复焊盘编号 %2</source>
        <translation>LibrePCB: 封装 %1 存在重复焊盘编号 %2</translation>
    </message>
    <message>
        <source>LibrePCB: 封装焊盘网络名称不会写入库定义：%1</source>
        <translation>LibrePCB: 封装焊盘网络名称不会写入库定义：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装焊盘锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: 封装焊盘锁定属性不会写入库定义：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 的非镀通孔无法在 PadHole 中保留镀层语义</source>
        <translation>LibrePCB: 封装 %1 的非镀通孔无法在 PadHole 中保留镀层语义</translation>
    </message>
    <message>
        <source>LibrePCB: 矩形使用无法映射的图层</source>
        <translation>LibrePCB: 矩形使用无法映射的图层</translation>
    </message>
    <message>
        <source>LibrePCB: 装配层矩形已映射到 Documentation 层</source>
        <translation>LibrePCB: 装配层矩形已映射到 Documentation 层</translation>
    </message>
    <message>
        <source>LibrePCB: 封装矩形锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: 封装矩形锁定属性不会写入库定义：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装轮廓无法映射或顶点不足</source>
        <translation>LibrePCB: 封装轮廓无法映射或顶点不足</translation>
    </message>
    <message>
        <source>LibrePCB: 装配层轮廓已映射到 Documentation 层</source>
        <translation>LibrePCB: 装配层轮廓已映射到 Documentation 层</translation>
    </message>
    <message>
        <source>LibrePCB: 封装轮廓锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: 封装轮廓锁定属性不会写入库定义：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 圆形图元使用无法映射的图层</source>
        <translation>LibrePCB: 圆形图元使用无法映射的图层</translation>
    </message>
    <message>
        <source>LibrePCB: 装配层圆形已映射到 Documentation 层</source>
        <translation>LibrePCB: 装配层圆形已映射到 Documentation 层</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 的用户定义圆形已降级到 Documentation 层</source>
        <translation>LibrePCB: 封装 %1 的用户定义圆形已降级到 Documentation 层</translation>
    </message>
    <message>
        <source>LibrePCB: 封装走线无法映射或顶点不足：%1</source>
        <translation>LibrePCB: 封装走线无法映射或顶点不足：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装走线网络名称未写入库图元：%1</source>
        <translation>LibrePCB: 封装走线网络名称未写入库图元：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装走线锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: 封装走线锁定属性不会写入库定义：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装圆弧无法映射：%1</source>
        <translation>LibrePCB: 封装圆弧无法映射：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 的圆弧已离散为折线</source>
        <translation>LibrePCB: 封装 %1 的圆弧已离散为折线</translation>
    </message>
    <message>
        <source>LibrePCB: 封装圆弧网络名称不会写入库图元：%1</source>
        <translation>LibrePCB: 封装圆弧网络名称不会写入库图元：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装圆弧锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: 封装圆弧锁定属性不会写入库定义：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装区域无法映射或顶点不足：%1</source>
        <translation>LibrePCB: 封装区域无法映射或顶点不足：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 的 KeepOut/ComponentShape 区域已映射到 Courtyard 层</source>
        <translation>LibrePCB: 封装 %1 的 KeepOut/ComponentShape 区域已映射到 Courtyard 层</translation>
    </message>
    <message>
        <source>LibrePCB: 封装区域锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: 封装区域锁定属性不会写入库定义：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 存在非法安装孔尺寸</source>
        <translation>LibrePCB: 封装 %1 存在非法安装孔尺寸</translation>
    </message>
    <message>
        <source>LibrePCB: 封装安装孔锁定属性不会写入库定义：%1</source>
        <translation>LibrePCB: 封装安装孔锁定属性不会写入库定义：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装文本使用无法映射的图层：%1</source>
        <translation>LibrePCB: 封装文本使用无法映射的图层：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装文本路径已忽略，使用普通笔画文本：%1</source>
        <translation>LibrePCB: 封装文本路径已忽略，使用普通笔画文本：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 缺少可靠外形，已根据 IR 图元生成 Package Outlines 回退</source>
        <translation>LibrePCB: 封装 %1 缺少可靠外形，已根据 IR 图元生成 Package Outlines 回退</translation>
    </message>
    <message>
        <source>LibrePCB: 封装 %1 缺少 courtyard，已根据 IR 图元生成回退</source>
        <translation>LibrePCB: 封装 %1 缺少 courtyard，已根据 IR 图元生成回退</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的三点圆弧已离散为折线</source>
        <translation>LibrePCB: 符号 %1 的三点圆弧已离散为折线</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的椭圆已离散为多边形</source>
        <translation>LibrePCB: 符号 %1 的椭圆已离散为多边形</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的扇形已离散为多边形</source>
        <translation>LibrePCB: 符号 %1 的扇形已离散为多边形</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的椭圆弧已离散为多边形</source>
        <translation>LibrePCB: 符号 %1 的椭圆弧已离散为多边形</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的路径没有可表达的顶点</source>
        <translation>LibrePCB: 符号 %1 的路径没有可表达的顶点</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的路径曲线已离散为折线</source>
        <translation>LibrePCB: 符号 %1 的路径曲线已离散为折线</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的 Bézier 曲线控制点不足</source>
        <translation>LibrePCB: 符号 %1 的 Bézier 曲线控制点不足</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的 Bézier 曲线已离散为折线</source>
        <translation>LibrePCB: 符号 %1 的 Bézier 曲线已离散为折线</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的文本“%2”超出图形边界，已移动到图形下方</source>
        <translation>LibrePCB: 符号 %1 的文本“%2”超出图形边界，已移动到图形下方</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的隐藏参数未写入原生库：%2</source>
        <translation>LibrePCB: 符号 %1 的隐藏参数未写入原生库：%2</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的参数“%2”超出图形边界，已移动到图形下方</source>
        <translation>LibrePCB: 符号 %1 的参数“%2”超出图形边界，已移动到图形下方</translation>
    </message>
    <message>
        <source>LibrePCB: 符号名称为空</source>
        <translation>LibrePCB: 符号名称为空</translation>
    </message>
    <message>
        <source>LibrePCB: 多部件符号当前未实现安全拆分：%1</source>
        <translation>LibrePCB: 多部件符号当前未实现安全拆分：%1</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的别名未写入 LibrePCB 原生库</source>
        <translation>LibrePCB: 符号 %1 的别名未写入 LibrePCB 原生库</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的原始图元顺序未保留</source>
        <translation>LibrePCB: 符号 %1 的原始图元顺序未保留</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 包含暂不支持的模型关联</source>
        <translation>LibrePCB: 符号 %1 包含暂不支持的模型关联</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 存在空引脚编号</source>
        <translation>LibrePCB: 符号 %1 存在空引脚编号</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 存在重复引脚编号：%2</source>
        <translation>LibrePCB: 符号 %1 存在重复引脚编号：%2</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的引脚 %2 不在 2.54 mm 栅格上（坐标 %3, %4）</source>
        <translation>LibrePCB: 符号 %1 的引脚 %2 不在 2.54 mm 栅格上（坐标 %3, %4）</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 的引脚 %2 已自动对齐到 2.54 mm 栅格</source>
        <translation>LibrePCB: 符号 %1 的引脚 %2 已自动对齐到 2.54 mm 栅格</translation>
    </message>
    <message>
        <source>LibrePCB: 符号 %1 包含当前适配器尚未支持的 IEEE、图片或文本框图元</source>
        <translation>LibrePCB: 符号 %1 包含当前适配器尚未支持的 IEEE、图片或文本框图元</translation>
    </message>
</context>
<context>
    <name>RecoveryReport</name>
    <message>
        <source>、</source>
        <translation>、</translation>
    </message>
    <message>
        <source>；</source>
        <translation>；</translation>
    </message>
    <message>
        <source>%1（1 个路径）</source>
        <translation>%1（1 个路径）</translation>
    </message>
    <message>
        <source>%1（%2 个路径）</source>
        <translation>%1（%2 个路径）</translation>
    </message>
    <message>
        <source>转换写入的版本保留三天，位于 %1</source>
        <translation>转换写入的版本保留三天，位于 %1</translation>
    </message>
    <message>
        <source>转换之前的内容保留三天，位于 %1</source>
        <translation>转换之前的内容保留三天，位于 %1</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，本次启动只完成了其中一部分</source>
        <translation>转换到 %1 的过程曾被中断，本次启动只完成了其中一部分</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，已在本次启动时完成</source>
        <translation>转换到 %1 的过程曾被中断，已在本次启动时完成</translation>
    </message>
    <message>
        <source>：%1 现已是它写入的内容</source>
        <translation>：%1 现已是它写入的内容</translation>
    </message>
    <message>
        <source>：%1 是它写入的内容</source>
        <translation>：%1 是它写入的内容</translation>
    </message>
    <message>
        <source>。它们之前的内容保留三天，位于 %1</source>
        <translation>。它们之前的内容保留三天，位于 %1</translation>
    </message>
    <message>
        <source>。以下库表在中断之后被更改，已将它的库添加到其中：%1</source>
        <translation>。以下库表在中断之后被更改，已将它的库添加到其中：%1</translation>
    </message>
    <message>
        <source>。以下 LibrePCB 项目库在中断之后被更改，已将它的元件添加到其中：%1</source>
        <translation>。以下 LibrePCB 项目库在中断之后被更改，已将它的元件添加到其中：%1</translation>
    </message>
    <message>
        <source>。以下路径在中断之后被更改，已保持您的版本：%1</source>
        <translation>。以下路径在中断之后被更改，已保持您的版本：%1</translation>
    </message>
    <message>
        <source>。以下路径在中断之后被删除，保持删除：%1</source>
        <translation>。以下路径在中断之后被删除，保持删除：%1</translation>
    </message>
    <message>
        <source>。无法完成：%1</source>
        <translation>。无法完成：%1</translation>
    </message>
    <message>
        <source>。以下路径保持原样，因为它们引用的内容没有放入：%1</source>
        <translation>。以下路径保持原样，因为它们引用的内容没有放入：%1</translation>
    </message>
    <message>
        <source>。以下路径保持转换之前的内容，与同一个库中保持原样的文件一致：%1</source>
        <translation>。以下路径保持转换之前的内容，与同一个库中保持原样的文件一致：%1</translation>
    </message>
    <message>
        <source>。暂时无法放入（%1）：%2</source>
        <translation>。暂时无法放入（%1）：%2</translation>
    </message>
    <message>
        <source>。引用它们的以下路径在此之前也保持原样：%1</source>
        <translation>。引用它们的以下路径在此之前也保持原样：%1</translation>
    </message>
    <message>
        <source>。与它们同属一个库的以下路径在此之前也保持转换之前的内容：%1</source>
        <translation>。与它们同属一个库的以下路径在此之前也保持转换之前的内容：%1</translation>
    </message>
    <message>
        <source>。转换写入的版本在 %1 中等待，之后的启动在能够写入时会将它们放入</source>
        <translation>。转换写入的版本在 %1 中等待，之后的启动在能够写入时会将它们放入</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，且无法完成（%2）；其中任何内容都没有被更改，记录保留在 %3</source>
        <translation>转换到 %1 的过程曾被中断，且无法完成（%2）；其中任何内容都没有被更改，记录保留在 %3</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，另一个转换到该文件夹的运行只完成了其中一部分</source>
        <translation>转换到 %1 的过程曾被中断，另一个转换到该文件夹的运行只完成了其中一部分</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，已由另一个转换到该文件夹的运行完成</source>
        <translation>转换到 %1 的过程曾被中断，已由另一个转换到该文件夹的运行完成</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，本次启动无法完成它</source>
        <translation>转换到 %1 的过程曾被中断，本次启动无法完成它</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，另一个转换到该文件夹的运行无法完成它</source>
        <translation>转换到 %1 的过程曾被中断，另一个转换到该文件夹的运行无法完成它</translation>
    </message>
    <message>
        <source>：%1 曾是它写入的内容，此后已被替换</source>
        <translation>：%1 曾是它写入的内容，此后已被替换</translation>
    </message>
    <message>
        <source>。%1 曾是它写入的内容，此后已被替换</source>
        <translation>。%1 曾是它写入的内容，此后已被替换</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，且无法完成（%2）；它已放入的内容保持原样，其余部分没有被更改。它的记录保留在 %3，它暂存的内容也保留，直到之后的启动能够完成它，或由您删除</source>
        <translation>转换到 %1 的过程曾被中断，且无法完成（%2）；它已放入的内容保持原样，其余部分没有被更改。它的记录保留在 %3，它暂存的内容也保留，直到之后的启动能够完成它，或由您删除</translation>
    </message>
    <message>
        <source>转换到 %1 的过程曾被中断，且无法完成（%2）；其中任何内容都没有被更改。它的记录保留在 %3，它暂存的内容也保留，直到之后的启动能够完成它，或由您删除</source>
        <translation>转换到 %1 的过程曾被中断，且无法完成（%2）；其中任何内容都没有被更改。它的记录保留在 %3，它暂存的内容也保留，直到之后的启动能够完成它，或由您删除</translation>
    </message>
    <message>
        <source>%1（它唯一的副本曾位于 %2）</source>
        <translation>%1（它唯一的副本曾位于 %2）</translation>
    </message>
    <message>
        <source>。以下路径在转换之前的内容已不存在，无法恢复：%1</source>
        <translation>。以下路径在转换之前的内容已不存在，无法恢复：%1</translation>
    </message>
    <message>
        <source>。转换写入的版本已不在它暂存的位置 %1</source>
        <translation>。转换写入的版本已不在它暂存的位置 %1</translation>
    </message>
</context>
<context>
    <name>WriterMessages</name>
    <message>
        <source>%1 不是有限数</source>
        <translation>%1 不是有限数</translation>
    </message>
    <message>
        <source>%1 = %2 超出 ±%3</source>
        <translation>%1 = %2 超出 ±%3</translation>
    </message>
    <message>
        <source>%1: 封装 %2 的数值 %3，已拒绝写入该封装</source>
        <translation>%1: 封装 %2 的数值 %3，已拒绝写入该封装</translation>
    </message>
    <message>
        <source>%1: 符号 %2 的数值 %3，已拒绝写入该符号</source>
        <translation>%1: 符号 %2 的数值 %3，已拒绝写入该符号</translation>
    </message>
</context>
<context>
    <name>PadsMessages</name>
    <message>
        <source>PADS: 焊盘 %1 的形状无法由当前 ASCII Pad Stack 语义无损表达</source>
        <translation>PADS: 焊盘 %1 的形状无法由当前 ASCII Pad Stack 语义无损表达</translation>
    </message>
    <message>
        <source>PADS: 焊盘 %1 使用未知形状</source>
        <translation>PADS: 焊盘 %1 使用未知形状</translation>
    </message>
    <message>
        <source>PADS: 封装名称清洗后为空</source>
        <translation>PADS: 封装名称清洗后为空</translation>
    </message>
    <message>
        <source>PADS: 封装 %1 包含独立安装孔，当前 Decal 导出无法保持其机械孔语义</source>
        <translation>PADS: 封装 %1 包含独立安装孔，当前 Decal 导出无法保持其机械孔语义</translation>
    </message>
    <message>
        <source>PADS: 封装 %1 包含过孔，当前 Decal 导出无法保持其过孔语义</source>
        <translation>PADS: 封装 %1 包含过孔，当前 Decal 导出无法保持其过孔语义</translation>
    </message>
    <message>
        <source>PADS: 封装 %1 包含圆弧，当前 Decal 导出尚未实现圆弧图元</source>
        <translation>PADS: 封装 %1 包含圆弧，当前 Decal 导出尚未实现圆弧图元</translation>
    </message>
    <message>
        <source>PADS: 焊盘编号必须为非空 ASCII 文本：%1</source>
        <translation>PADS: 焊盘编号必须为非空 ASCII 文本：%1</translation>
    </message>
    <message>
        <source>PADS: 焊盘编号不能包含空白或引号：%1</source>
        <translation>PADS: 焊盘编号不能包含空白或引号：%1</translation>
    </message>
    <message>
        <source>PADS: 焊盘 %1 包含非法坐标或尺寸</source>
        <translation>PADS: 焊盘 %1 包含非法坐标或尺寸</translation>
    </message>
    <message>
        <source>PADS: 文本包含非 ASCII 字符，当前 Decal 文本编码未定义：%1</source>
        <translation>PADS: 文本包含非 ASCII 字符，当前 Decal 文本编码未定义：%1</translation>
    </message>
    <message>
        <source>PADS: PCB Decal 不包含三维模型关联，将由独立三维阶段输出 %1 个模型</source>
        <translation>PADS: PCB Decal 不包含三维模型关联，将由独立三维阶段输出 %1 个模型</translation>
    </message>
    <message>
        <source>PADS: 封装名称清洗后冲突或为空：%1</source>
        <translation>PADS: 封装名称清洗后冲突或为空：%1</translation>
    </message>
    <message>
        <source>PADS: 无法写入文件 %1</source>
        <translation>PADS: 无法写入文件 %1</translation>
    </message>
    <message>
        <source>PADS: 写入文件时发生 I/O 错误 %1</source>
        <translation>PADS: 写入文件时发生 I/O 错误 %1</translation>
    </message>
    <message>
        <source>PADS: 没有可导出的封装</source>
        <translation>PADS: 没有可导出的封装</translation>
    </message>
    <message>
        <source>PADS: 无法创建输出目录 %1</source>
        <translation>PADS: 无法创建输出目录 %1</translation>
    </message>
    <message>
        <source>PADS: 名称清洗后为空: %1</source>
        <translation>PADS: 名称清洗后为空: %1</translation>
    </message>
    <message>
        <source>PADS: 符号名称清洗后为空: %1</source>
        <translation>PADS: 符号名称清洗后为空: %1</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的部件索引无效: %2</source>
        <translation>PADS: 符号 %1 的部件索引无效: %2</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 含当前 Schematic Decal writer 无法无损表达的图元</source>
        <translation>PADS: 符号 %1 含当前 Schematic Decal writer 无法无损表达的图元</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的引脚编号、坐标或长度无效: %2</source>
        <translation>PADS: 符号 %1 的引脚编号、坐标或长度无效: %2</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的引脚名称不能包含空格或引号: %2</source>
        <translation>PADS: 符号 %1 的引脚名称不能包含空格或引号: %2</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的文本几何无效</source>
        <translation>PADS: 符号 %1 的文本几何无效</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的矩形包含非法值或圆角，无法无损写入</source>
        <translation>PADS: 符号 %1 的矩形包含非法值或圆角，无法无损写入</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的圆图元无效</source>
        <translation>PADS: 符号 %1 的圆图元无效</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的折线图元无效</source>
        <translation>PADS: 符号 %1 的折线图元无效</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的多边形图元无效</source>
        <translation>PADS: 符号 %1 的多边形图元无效</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 缺少有效封装关联，无法生成 Part Type</source>
        <translation>PADS: 符号 %1 缺少有效封装关联，无法生成 Part Type</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的部件数量超过 Part Type 限制</source>
        <translation>PADS: 符号 %1 的部件数量超过 Part Type 限制</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的 Part Type 引脚编号无效: %2</source>
        <translation>PADS: 符号 %1 的 Part Type 引脚编号无效: %2</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的部件 %2 存在重复引脚编号: %3</source>
        <translation>PADS: 符号 %1 的部件 %2 存在重复引脚编号: %3</translation>
    </message>
    <message>
        <source>PADS: 符号 %1 的 Part Type 引脚名称无效: %2</source>
        <translation>PADS: 符号 %1 的 Part Type 引脚名称无效: %2</translation>
    </message>
    <message>
        <source>PADS: 已为 %1 个符号输出 Schematic Decal 与 Part Type 封装关联</source>
        <translation>PADS: 已为 %1 个符号输出 Schematic Decal 与 Part Type 封装关联</translation>
    </message>
    <message>
        <source>PADS: 没有可导出的符号</source>
        <translation>PADS: 没有可导出的符号</translation>
    </message>
    <message>
        <source>PADS Schematic Decal 当前只支持完整重写，不支持追加或更新模式</source>
        <translation>PADS Schematic Decal 当前只支持完整重写，不支持追加或更新模式</translation>
    </message>
    <message>
        <source>PADS: 无法写入符号库 %1</source>
        <translation>PADS: 无法写入符号库 %1</translation>
    </message>
    <message>
        <source>PADS: 写入符号库时发生 I/O 错误</source>
        <translation>PADS: 写入符号库时发生 I/O 错误</translation>
    </message>
</context>
<context>
    <name>PcadMessages</name>
    <message>
        <source>P-CAD: 没有可导出的封装</source>
        <translation>P-CAD: 没有可导出的封装</translation>
    </message>
    <message>
        <source>P-CAD: 图元使用无法映射的 IR 图层</source>
        <translation>P-CAD: 图元使用无法映射的 IR 图层</translation>
    </message>
    <message>
        <source>P-CAD: 封装 %1 中 IR 图层 %2 上的 %3 个非铜图元没有对应的 P-CAD 图层，已略去</source>
        <translation>P-CAD: 封装 %1 中 IR 图层 %2 上的 %3 个非铜图元没有对应的 P-CAD 图层，已略去</translation>
    </message>
    <message>
        <source>P-CAD: 封装名称清洗后为空</source>
        <translation>P-CAD: 封装名称清洗后为空</translation>
    </message>
    <message>
        <source>P-CAD: 封装名称必须是 ASCII，无法安全编码：%1</source>
        <translation>P-CAD: 封装名称必须是 ASCII，无法安全编码：%1</translation>
    </message>
    <message>
        <source>P-CAD: 封装 %1 含独立安装孔，当前 Pattern 输出无法表达无编号机械孔</source>
        <translation>P-CAD: 封装 %1 含独立安装孔，当前 Pattern 输出无法表达无编号机械孔</translation>
    </message>
    <message>
        <source>P-CAD: Pattern ASCII 不包含三维模型关联，将由独立三维阶段输出 %1 个模型</source>
        <translation>P-CAD: Pattern ASCII 不包含三维模型关联，将由独立三维阶段输出 %1 个模型</translation>
    </message>
    <message>
        <source>P-CAD: 焊盘编号必须为非空 ASCII 文本：%1</source>
        <translation>P-CAD: 焊盘编号必须为非空 ASCII 文本：%1</translation>
    </message>
    <message>
        <source>P-CAD: 焊盘 %1 包含非法坐标、尺寸或孔参数</source>
        <translation>P-CAD: 焊盘 %1 包含非法坐标、尺寸或孔参数</translation>
    </message>
    <message>
        <source>P-CAD: 焊盘 %1 的槽孔当前没有可靠的 ASCII Pad Style 映射</source>
        <translation>P-CAD: 焊盘 %1 的槽孔当前没有可靠的 ASCII Pad Style 映射</translation>
    </message>
    <message>
        <source>P-CAD: SMD 焊盘 %1 使用无法映射的铜层</source>
        <translation>P-CAD: SMD 焊盘 %1 使用无法映射的铜层</translation>
    </message>
    <message>
        <source>P-CAD: 文本必须是 ASCII，无法安全编码：%1</source>
        <translation>P-CAD: 文本必须是 ASCII，无法安全编码：%1</translation>
    </message>
    <message>
        <source>P-CAD: 焊盘 %1 的异形几何当前无法无损写入 Pad Style</source>
        <translation>P-CAD: 焊盘 %1 的异形几何当前无法无损写入 Pad Style</translation>
    </message>
    <message>
        <source>P-CAD: 焊盘 %1 使用未知形状</source>
        <translation>P-CAD: 焊盘 %1 使用未知形状</translation>
    </message>
    <message>
        <source>P-CAD: 封装名称清洗后冲突：%1</source>
        <translation>P-CAD: 封装名称清洗后冲突：%1</translation>
    </message>
    <message>
        <source>P-CAD: 无法写入文件：%1</source>
        <translation>P-CAD: 无法写入文件：%1</translation>
    </message>
    <message>
        <source>P-CAD: 写入文件时发生 I/O 错误：%1</source>
        <translation>P-CAD: 写入文件时发生 I/O 错误：%1</translation>
    </message>
    <message>
        <source>P-CAD: 符号名称清洗后为空：%1</source>
        <translation>P-CAD: 符号名称清洗后为空：%1</translation>
    </message>
    <message>
        <source>P-CAD: 符号名称和位号前缀必须是 ASCII：%1</source>
        <translation>P-CAD: 符号名称和位号前缀必须是 ASCII：%1</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 的部件数量无效</source>
        <translation>P-CAD: 符号 %1 的部件数量无效</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 含当前 ASCII writer 无法无损表达的图元</source>
        <translation>P-CAD: 符号 %1 含当前 ASCII writer 无法无损表达的图元</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 的引脚字段无效：%2</source>
        <translation>P-CAD: 符号 %1 的引脚字段无效：%2</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 的矩形包含无法无损写入的值</source>
        <translation>P-CAD: 符号 %1 的矩形包含无法无损写入的值</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 的折线点数不足</source>
        <translation>P-CAD: 符号 %1 的折线点数不足</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 的多边形点数不足</source>
        <translation>P-CAD: 符号 %1 的多边形点数不足</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 存在重复引脚编号：%2</source>
        <translation>P-CAD: 符号 %1 存在重复引脚编号：%2</translation>
    </message>
    <message>
        <source>P-CAD: 符号 %1 没有封装关联，已输出独立符号</source>
        <translation>P-CAD: 符号 %1 没有封装关联，已输出独立符号</translation>
    </message>
    <message>
        <source>P-CAD: 已输出 %1 个符号及其器件关联；封装和 3D 文件由独立阶段生成</source>
        <translation>P-CAD: 已输出 %1 个符号及其器件关联；封装和 3D 文件由独立阶段生成</translation>
    </message>
    <message>
        <source>P-CAD: 没有可导出的符号</source>
        <translation>P-CAD: 没有可导出的符号</translation>
    </message>
    <message>
        <source>P-CAD: 符号名称清洗后冲突：%1</source>
        <translation>P-CAD: 符号名称清洗后冲突：%1</translation>
    </message>
    <message>
        <source>P-CAD 原理图库当前只支持完整重写，不支持追加或更新模式</source>
        <translation>P-CAD 原理图库当前只支持完整重写，不支持追加或更新模式</translation>
    </message>
    <message>
        <source>P-CAD: 无法写入符号库：%1</source>
        <translation>P-CAD: 无法写入符号库：%1</translation>
    </message>
    <message>
        <source>P-CAD: 写入符号库时发生 I/O 错误</source>
        <translation>P-CAD: 写入符号库时发生 I/O 错误</translation>
    </message>
</context>
<context>
    <name>CadstarMessages</name>
    <message>
        <source>CADSTAR: 焊盘 %1 的旋转角度 %2 不是 90 度的整数倍，无法写入</source>
        <translation>CADSTAR: 焊盘 %1 的旋转角度 %2 不是 90 度的整数倍，无法写入</translation>
    </message>
    <message>
        <source>CADSTAR: 多边形焊盘缺少三个以上顶点：%1</source>
        <translation>CADSTAR: 多边形焊盘缺少三个以上顶点：%1</translation>
    </message>
    <message>
        <source>CADSTAR: 不支持的焊盘形状，禁止静默降级：%1</source>
        <translation>CADSTAR: 不支持的焊盘形状，禁止静默降级：%1</translation>
    </message>
    <message>
        <source>CADSTAR: 焊盘 %1 的槽孔不沿焊盘长边，HOLE SLOT 无法表达其方向</source>
        <translation>CADSTAR: 焊盘 %1 的槽孔不沿焊盘长边，HOLE SLOT 无法表达其方向</translation>
    </message>
    <message>
        <source>CADSTAR: 通孔焊盘缺少孔径：%1</source>
        <translation>CADSTAR: 通孔焊盘缺少孔径：%1</translation>
    </message>
    <message>
        <source>CADSTAR: 符号名称为空</source>
        <translation>CADSTAR: 符号名称为空</translation>
    </message>
    <message>
        <source>CADSTAR: 符号 %1 存在空引脚编号</source>
        <translation>CADSTAR: 符号 %1 存在空引脚编号</translation>
    </message>
    <message>
        <source>CADSTAR: 符号多边形至少需要三个点：%1</source>
        <translation>CADSTAR: 符号多边形至少需要三个点：%1</translation>
    </message>
    <message>
        <source>CADSTAR: 符号包含当前 ASCII writer 尚未表达的曲线图元：%1</source>
        <translation>CADSTAR: 符号包含当前 ASCII writer 尚未表达的曲线图元：%1</translation>
    </message>
    <message>
        <source>CADSTAR: 封装折线至少需要两个点</source>
        <translation>CADSTAR: 封装折线至少需要两个点</translation>
    </message>
    <message>
        <source>CADSTAR: 封装多边形至少需要三个点</source>
        <translation>CADSTAR: 封装多边形至少需要三个点</translation>
    </message>
    <message>
        <source>CADSTAR: FootprintArc 暂不支持直接写入，已拒绝导出</source>
        <translation>CADSTAR: FootprintArc 暂不支持直接写入，已拒绝导出</translation>
    </message>
    <message>
        <source>CADSTAR: 封装文本暂不支持独立字体属性，已拒绝导出：%1</source>
        <translation>CADSTAR: 封装文本暂不支持独立字体属性，已拒绝导出：%1</translation>
    </message>
    <message>
        <source>CADSTAR: 封装 %1 含独立安装孔，当前 Package 输出无法表达无编号机械孔</source>
        <translation>CADSTAR: 封装 %1 含独立安装孔，当前 Package 输出无法表达无编号机械孔</translation>
    </message>
    <message>
        <source>CADSTAR: 没有可导出的完整组件</source>
        <translation>CADSTAR: 没有可导出的完整组件</translation>
    </message>
    <message>
        <source>CADSTAR: 符号名称冲突：%1</source>
        <translation>CADSTAR: 符号名称冲突：%1</translation>
    </message>
    <message>
        <source>CADSTAR: 组件缺少名称或封装名称</source>
        <translation>CADSTAR: 组件缺少名称或封装名称</translation>
    </message>
    <message>
        <source>CADSTAR: 同名封装 %1 的几何不同，无法共用</source>
        <translation>CADSTAR: 同名封装 %1 的几何不同，无法共用</translation>
    </message>
    <message>
        <source>CADSTAR: 组件 %1 的符号引脚 %2 找不到对应封装焊盘</source>
        <translation>CADSTAR: 组件 %1 的符号引脚 %2 找不到对应封装焊盘</translation>
    </message>
    <message>
        <source>CADSTAR: 组件 %1 的 3D 模型由独立阶段输出，ASCII Part 不写入模型关联</source>
        <translation>CADSTAR: 组件 %1 的 3D 模型由独立阶段输出，ASCII Part 不写入模型关联</translation>
    </message>
    <message>
        <source>CADSTAR: 没有可导出的封装</source>
        <translation>CADSTAR: 没有可导出的封装</translation>
    </message>
    <message>
        <source>CADSTAR: 没有可导出的符号</source>
        <translation>CADSTAR: 没有可导出的符号</translation>
    </message>
    <message>
        <source>CADSTAR: 符号名称为空或重复：%1</source>
        <translation>CADSTAR: 符号名称为空或重复：%1</translation>
    </message>
    <message>
        <source>CADSTAR: 写入文件时发生 I/O 错误：%1</source>
        <translation>CADSTAR: 写入文件时发生 I/O 错误：%1</translation>
    </message>
    <message>
        <source>CADSTAR: 无法写入完整 ASCII 库：%1</source>
        <translation>CADSTAR: 无法写入完整 ASCII 库：%1</translation>
    </message>
    <message>
        <source>CADSTAR: 无法写入 ASCII 库：%1</source>
        <translation>CADSTAR: 无法写入 ASCII 库：%1</translation>
    </message>
    <message>
        <source>CADSTAR ASCII 符号库暂不支持追加或更新模式</source>
        <translation>CADSTAR ASCII 符号库暂不支持追加或更新模式</translation>
    </message>
    <message>
        <source>CADSTAR: 无法写入符号库：%1</source>
        <translation>CADSTAR: 无法写入符号库：%1</translation>
    </message>
</context>
<context>
    <name>XpeditionMessages</name>
    <message>
        <source>Xpedition 封装 %1 的 %2 个圆弧已使用折线近似</source>
        <translation>Xpedition 封装 %1 的 %2 个圆弧已使用折线近似</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 已写入 %2 个文本</source>
        <translation>Xpedition 封装 %1 已写入 %2 个文本</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 已写入 %2 个填充区域</source>
        <translation>Xpedition 封装 %1 已写入 %2 个填充区域</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 已将 %2 个独立孔写为安装孔引脚</source>
        <translation>Xpedition 封装 %1 已将 %2 个独立孔写为安装孔引脚</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 包含无法映射的图层图元</source>
        <translation>Xpedition 封装 %1 包含无法映射的图层图元</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 的文本镜像或路径字形未写入</source>
        <translation>Xpedition 封装 %1 的文本镜像或路径字形未写入</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 的 KeepOut 标志与图层不一致</source>
        <translation>Xpedition 封装 %1 的 KeepOut 标志与图层不一致</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 未自动生成 courtyard</source>
        <translation>Xpedition 封装 %1 未自动生成 courtyard</translation>
    </message>
    <message>
        <source>跳过名称为空的 Xpedition 封装</source>
        <translation>跳过名称为空的 Xpedition 封装</translation>
    </message>
    <message>
        <source>Xpedition 封装名称重复，已重命名：%1 -&gt; %2</source>
        <translation>Xpedition 封装名称重复，已重命名：%1 -&gt; %2</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 的焊盘 %2 形状无法表达，导出已拒绝</source>
        <translation>Xpedition 封装 %1 的焊盘 %2 形状无法表达，导出已拒绝</translation>
    </message>
    <message>
        <source>Xpedition 封装文件名重复：%1</source>
        <translation>Xpedition 封装文件名重复：%1</translation>
    </message>
    <message>
        <source>Xpedition 封装 %1 未写入 3D 模型关联</source>
        <translation>Xpedition 封装 %1 未写入 3D 模型关联</translation>
    </message>
    <message>
        <source>无法写入 Xpedition 封装 ZIP：%1</source>
        <translation>无法写入 Xpedition 封装 ZIP：%1</translation>
    </message>
    <message>
        <source>Xpedition 符号 ZIP 暂不支持追加或更新模式</source>
        <translation>Xpedition 符号 ZIP 暂不支持追加或更新模式</translation>
    </message>
    <message>
        <source>跳过名称为空的 Xpedition 符号</source>
        <translation>跳过名称为空的 Xpedition 符号</translation>
    </message>
    <message>
        <source>Xpedition 符号名称重复，已重命名：%1 -&gt; %2</source>
        <translation>Xpedition 符号名称重复，已重命名：%1 -&gt; %2</translation>
    </message>
    <message>
        <source>Xpedition 符号 %1 包含当前未写入的 IR 图元</source>
        <translation>Xpedition 符号 %1 包含当前未写入的 IR 图元</translation>
    </message>
    <message>
        <source>Xpedition 符号 %1 包含当前未写入的引脚装饰</source>
        <translation>Xpedition 符号 %1 包含当前未写入的引脚装饰</translation>
    </message>
    <message>
        <source>Xpedition 符号文件名重复：%1</source>
        <translation>Xpedition 符号文件名重复：%1</translation>
    </message>
    <message>
        <source>无法写入 Xpedition 符号 ZIP：%1</source>
        <translation>无法写入 Xpedition 符号 ZIP：%1</translation>
    </message>
</context>
<context>
    <name>EagleMessages</name>
    <message>
        <source>Eagle: 焊盘 %1 包含非法坐标或尺寸</source>
        <translation>Eagle: 焊盘 %1 包含非法坐标或尺寸</translation>
    </message>
    <message>
        <source>Eagle: 焊盘 %1 的异形或槽孔语义当前无法无损表达</source>
        <translation>Eagle: 焊盘 %1 的异形或槽孔语义当前无法无损表达</translation>
    </message>
    <message>
        <source>Eagle: SMD 焊盘 %1 使用无法映射到 Eagle 铜层的图层</source>
        <translation>Eagle: SMD 焊盘 %1 使用无法映射到 Eagle 铜层的图层</translation>
    </message>
    <message>
        <source>Eagle: 通孔焊盘 %1 的非圆形孔盘无法由 Eagle pad 无损表达</source>
        <translation>Eagle: 通孔焊盘 %1 的非圆形孔盘无法由 Eagle pad 无损表达</translation>
    </message>
    <message>
        <source>Eagle: 通孔焊盘 %1 的形状无法无损表达</source>
        <translation>Eagle: 通孔焊盘 %1 的形状无法无损表达</translation>
    </message>
    <message>
        <source>Eagle: 圆弧包含非法圆心、半径、角度或线宽</source>
        <translation>Eagle: 圆弧包含非法圆心、半径、角度或线宽</translation>
    </message>
    <message>
        <source>Eagle: 圆弧使用无法映射的图层</source>
        <translation>Eagle: 圆弧使用无法映射的图层</translation>
    </message>
    <message>
        <source>Eagle: 圆弧起止角度相同，无法区分零弧和整圆</source>
        <translation>Eagle: 圆弧起止角度相同，无法区分零弧和整圆</translation>
    </message>
    <message>
        <source>Eagle: 封装名称清洗后为空</source>
        <translation>Eagle: 封装名称清洗后为空</translation>
    </message>
    <message>
        <source>Eagle: 走线使用无法映射的图层</source>
        <translation>Eagle: 走线使用无法映射的图层</translation>
    </message>
    <message>
        <source>Eagle: package XML 不包含三维模型关联，已跳过 %1 个模型</source>
        <translation>Eagle: package XML 不包含三维模型关联，已跳过 %1 个模型</translation>
    </message>
    <message>
        <source>Eagle: 圆形图元使用无法映射的图层</source>
        <translation>Eagle: 圆形图元使用无法映射的图层</translation>
    </message>
    <message>
        <source>Eagle: 矩形图元使用无法映射的图层</source>
        <translation>Eagle: 矩形图元使用无法映射的图层</translation>
    </message>
    <message>
        <source>Eagle: 走线至少需要两个点，不能静默丢弃</source>
        <translation>Eagle: 走线至少需要两个点，不能静默丢弃</translation>
    </message>
    <message>
        <source>Eagle: 区域至少需要三个顶点，不能静默丢弃</source>
        <translation>Eagle: 区域至少需要三个顶点，不能静默丢弃</translation>
    </message>
    <message>
        <source>Eagle: 区域使用无法映射的图层</source>
        <translation>Eagle: 区域使用无法映射的图层</translation>
    </message>
    <message>
        <source>Eagle: 文本使用无法映射的图层</source>
        <translation>Eagle: 文本使用无法映射的图层</translation>
    </message>
    <message>
        <source>Eagle: 封装 %1 的矩形通孔焊盘 %2 已按较长边写为正方形焊盘</source>
        <translation>Eagle: 封装 %1 的矩形通孔焊盘 %2 已按较长边写为正方形焊盘</translation>
    </message>
    <message>
        <source>Eagle: 封装 %1 的无编号焊盘（过孔）已写为不连接任何引脚的焊盘 %2</source>
        <translation>Eagle: 封装 %1 的无编号焊盘（过孔）已写为不连接任何引脚的焊盘 %2</translation>
    </message>
    <message>
        <source>Eagle: 封装 %1 中 %2 个位于图层 %3 的非铜图元没有 Eagle 对应图层，已略去</source>
        <translation>Eagle: 封装 %1 中 %2 个位于图层 %3 的非铜图元没有 Eagle 对应图层，已略去</translation>
    </message>
    <message>
        <source>Eagle: 封装 %1 的焊盘名称或文本含有 XML 无法表示的字符</source>
        <translation>Eagle: 封装 %1 的焊盘名称或文本含有 XML 无法表示的字符</translation>
    </message>
    <message>
        <source>Eagle: 符号圆弧的填充或非实线样式无法由 XML wire 无损表达</source>
        <translation>Eagle: 符号圆弧的填充或非实线样式无法由 XML wire 无损表达</translation>
    </message>
    <message>
        <source>Eagle: 符号圆弧三点共线或包含非法线宽</source>
        <translation>Eagle: 符号圆弧三点共线或包含非法线宽</translation>
    </message>
    <message>
        <source>Eagle: 符号圆弧三点无法构成有效圆</source>
        <translation>Eagle: 符号圆弧三点无法构成有效圆</translation>
    </message>
    <message>
        <source>Eagle: 符号矩形的填充或非实线样式无法由 XML wire 无损表达</source>
        <translation>Eagle: 符号矩形的填充或非实线样式无法由 XML wire 无损表达</translation>
    </message>
    <message>
        <source>Eagle: 符号圆形的填充或非实线样式无法由 XML circle 无损表达</source>
        <translation>Eagle: 符号圆形的填充或非实线样式无法由 XML circle 无损表达</translation>
    </message>
    <message>
        <source>Eagle: 符号折线的填充或非实线样式无法由 XML wire 无损表达</source>
        <translation>Eagle: 符号折线的填充或非实线样式无法由 XML wire 无损表达</translation>
    </message>
    <message>
        <source>Eagle: 符号多边形的填充或非实线样式无法由 XML wire 无损表达</source>
        <translation>Eagle: 符号多边形的填充或非实线样式无法由 XML wire 无损表达</translation>
    </message>
    <message>
        <source>Eagle: 符号 %1 含路径曲线，当前 XML writer 无法无损表达</source>
        <translation>Eagle: 符号 %1 含路径曲线，当前 XML writer 无法无损表达</translation>
    </message>
    <message>
        <source>Eagle: 符号路径的填充或非实线样式无法由 XML wire 无损表达</source>
        <translation>Eagle: 符号路径的填充或非实线样式无法由 XML wire 无损表达</translation>
    </message>
    <message>
        <source>Eagle: 符号 %1 存在空引脚名称或编号</source>
        <translation>Eagle: 符号 %1 存在空引脚名称或编号</translation>
    </message>
    <message>
        <source>Eagle: 符号 %1 的引脚 %2 长度 %3 mm 没有对应的 Eagle 长度，已取最接近的 %4（连接点不变）</source>
        <translation>Eagle: 符号 %1 的引脚 %2 长度 %3 mm 没有对应的 Eagle 长度，已取最接近的 %4（连接点不变）</translation>
    </message>
    <message>
        <source>Eagle: 符号 %1 的描述、引脚名称或文本含有 XML 无法表示的字符</source>
        <translation>Eagle: 符号 %1 的描述、引脚名称或文本含有 XML 无法表示的字符</translation>
    </message>
    <message>
        <source>Eagle: 符号或封装名称为空或清洗后冲突：%1</source>
        <translation>Eagle: 符号或封装名称为空或清洗后冲突：%1</translation>
    </message>
    <message>
        <source>Eagle: 组件 %1 的符号部件数非法</source>
        <translation>Eagle: 组件 %1 的符号部件数非法</translation>
    </message>
    <message>
        <source>Eagle: 符号名称冲突：%1</source>
        <translation>Eagle: 符号名称冲突：%1</translation>
    </message>
    <message>
        <source>Eagle: 组件 %1 的引脚 %2 找不到对应焊盘</source>
        <translation>Eagle: 组件 %1 的引脚 %2 找不到对应焊盘</translation>
    </message>
    <message>
        <source>Eagle: 组件 %1 的前缀、引脚名称或编号含有 XML 无法表示的字符</source>
        <translation>Eagle: 组件 %1 的前缀、引脚名称或编号含有 XML 无法表示的字符</translation>
    </message>
    <message>
        <source>Eagle: 无法写入文件 %1</source>
        <translation>Eagle: 无法写入文件 %1</translation>
    </message>
    <message>
        <source>Eagle: 封装名称清洗后冲突或为空：%1</source>
        <translation>Eagle: 封装名称清洗后冲突或为空：%1</translation>
    </message>
    <message>
        <source>Eagle: 符号名称为空、清洗后冲突或部件数非法：%1</source>
        <translation>Eagle: 符号名称为空、清洗后冲突或部件数非法：%1</translation>
    </message>
    <message>
        <source>Eagle: 符号部件名称冲突：%1</source>
        <translation>Eagle: 符号部件名称冲突：%1</translation>
    </message>
    <message>
        <source>Eagle: 组件 %1 的 3D 文件由独立 Model3D 阶段输出，未写入受管 package3d 关联</source>
        <translation>Eagle: 组件 %1 的 3D 文件由独立 Model3D 阶段输出，未写入受管 package3d 关联</translation>
    </message>
    <message>
        <source>Eagle: 没有可导出的封装</source>
        <translation>Eagle: 没有可导出的封装</translation>
    </message>
    <message>
        <source>Eagle XML 符号库暂不支持追加或更新模式</source>
        <translation>Eagle XML 符号库暂不支持追加或更新模式</translation>
    </message>
    <message>
        <source>Eagle: 没有可导出的符号</source>
        <translation>Eagle: 没有可导出的符号</translation>
    </message>
    <message>
        <source>Eagle: 无法写入符号库：%1</source>
        <translation>Eagle: 无法写入符号库：%1</translation>
    </message>
    <message>
        <source>Eagle: 没有可导出的完整组件</source>
        <translation>Eagle: 没有可导出的完整组件</translation>
    </message>
    <message>
        <source>Eagle: 无法写入完整库：%1</source>
        <translation>Eagle: 无法写入完整库：%1</translation>
    </message>
</context>
<context>
    <name>AllegroMessages</name>
    <message>
        <source>Allegro: 封装 %1 中 %2 个位于图层 %3 的非铜图元没有 Allegro 对应层，已略去</source>
        <translation>Allegro: 封装 %1 中 %2 个位于图层 %3 的非铜图元没有 Allegro 对应层，已略去</translation>
    </message>
    <message>
        <source>Allegro: 无法映射图元 %1 的 IR 层，已拒绝静默映射</source>
        <translation>Allegro: 无法映射图元 %1 的 IR 层，已拒绝静默映射</translation>
    </message>
    <message>
        <source>Allegro: Padstack %1 声明为 Polygon 但没有 Shape 顶点</source>
        <translation>Allegro: Padstack %1 声明为 Polygon 但没有 Shape 顶点</translation>
    </message>
    <message>
        <source>Allegro: 封装 %1 存在空编号焊盘，无法建立 Pin 关联</source>
        <translation>Allegro: 封装 %1 存在空编号焊盘，无法建立 Pin 关联</translation>
    </message>
    <message>
        <source>Allegro: 封装 %1 存在重复 Pin 编号 %2</source>
        <translation>Allegro: 封装 %1 存在重复 Pin 编号 %2</translation>
    </message>
    <message>
        <source>Allegro: 封装 %1 没有可靠 Place Bound，已按焊盘包围盒回退</source>
        <translation>Allegro: 封装 %1 没有可靠 Place Bound，已按焊盘包围盒回退</translation>
    </message>
    <message>
        <source>Allegro: 封装 %1 的 STEP 模型 %2 缺少数据，未写入</source>
        <translation>Allegro: 封装 %1 的 STEP 模型 %2 缺少数据，未写入</translation>
    </message>
    <message>
        <source>Allegro: 无法创建符号规范化目录 %1</source>
        <translation>Allegro: 无法创建符号规范化目录 %1</translation>
    </message>
    <message>
        <source>Allegro: 符号名称清洗后冲突：%1</source>
        <translation>Allegro: 符号名称清洗后冲突：%1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入符号规范化数据：%1</source>
        <translation>Allegro: 无法写入符号规范化数据：%1</translation>
    </message>
    <message>
        <source>Allegro: 符号 %1 的部分高级图元仅保留图元计数，需在导入环境复核</source>
        <translation>Allegro: 符号 %1 的部分高级图元仅保留图元计数，需在导入环境复核</translation>
    </message>
    <message>
        <source>Allegro: 组件 %1 存在空符号引脚编号，无法建立 Pin-Pad 关联</source>
        <translation>Allegro: 组件 %1 存在空符号引脚编号，无法建立 Pin-Pad 关联</translation>
    </message>
    <message>
        <source>Allegro: 组件 %1 存在重复符号引脚编号 %2</source>
        <translation>Allegro: 组件 %1 存在重复符号引脚编号 %2</translation>
    </message>
    <message>
        <source>Allegro: 组件 %1 的符号引脚 %2 找不到对应封装焊盘</source>
        <translation>Allegro: 组件 %1 的符号引脚 %2 找不到对应封装焊盘</translation>
    </message>
    <message>
        <source>Allegro: 没有可导出的符号</source>
        <translation>Allegro: 没有可导出的符号</translation>
    </message>
    <message>
        <source>Allegro: 无法创建符号 Import Package 目录 %1</source>
        <translation>Allegro: 无法创建符号 Import Package 目录 %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入符号 Import Package 清单或说明</source>
        <translation>Allegro: 无法写入符号 Import Package 清单或说明</translation>
    </message>
    <message>
        <source>Allegro: 无法创建 Import Package 目录 %1</source>
        <translation>Allegro: 无法创建 Import Package 目录 %1</translation>
    </message>
    <message>
        <source>Allegro: 无法创建 Import Package 子目录 %1</source>
        <translation>Allegro: 无法创建 Import Package 子目录 %1</translation>
    </message>
    <message>
        <source>Allegro: 封装名称冲突，清理后仍为 %1</source>
        <translation>Allegro: 封装名称冲突，清理后仍为 %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入规范化封装数据 %1</source>
        <translation>Allegro: 无法写入规范化封装数据 %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入 Padstack %1</source>
        <translation>Allegro: 无法写入 Padstack %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入 Shape 依赖 %1</source>
        <translation>Allegro: 无法写入 Shape 依赖 %1</translation>
    </message>
    <message>
        <source>Allegro: 无法写入 STEP 模型 %1</source>
        <translation>Allegro: 无法写入 STEP 模型 %1</translation>
    </message>
    <message>
        <source>Allegro: 没有可导出的封装</source>
        <translation>Allegro: 没有可导出的封装</translation>
    </message>
    <message>
        <source>Allegro: 无法写入 manifest.json</source>
        <translation>Allegro: 无法写入 manifest.json</translation>
    </message>
    <message>
        <source>Allegro: 无法写入 Import Package 使用说明</source>
        <translation>Allegro: 无法写入 Import Package 使用说明</translation>
    </message>
    <message>
        <source>Allegro 符号 Import Package 暂不支持追加或更新模式</source>
        <translation>Allegro 符号 Import Package 暂不支持追加或更新模式</translation>
    </message>
    <message>
        <source>Allegro: 没有可导出的完整组件</source>
        <translation>Allegro: 没有可导出的完整组件</translation>
    </message>
    <message>
        <source>Allegro: 组件 %1 缺少符号或封装，无法建立完整关联</source>
        <translation>Allegro: 组件 %1 缺少符号或封装，无法建立完整关联</translation>
    </message>
</context>
<context>
    <name>OrcadMessages</name>
    <message>
        <source>OrCAD Capture XML 符号名称为空</source>
        <translation>OrCAD Capture XML 符号名称为空</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 符号名称冲突：%1</source>
        <translation>OrCAD Capture XML 符号名称冲突：%1</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 符号 %1 存在非法引脚字段：%2</source>
        <translation>OrCAD Capture XML 符号 %1 存在非法引脚字段：%2</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 符号 %1 含当前 writer 未实现的图元，已拒绝静默丢失</source>
        <translation>OrCAD Capture XML 符号 %1 含当前 writer 未实现的图元，已拒绝静默丢失</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 符号 %1 的折线点数不足</source>
        <translation>OrCAD Capture XML 符号 %1 的折线点数不足</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 符号 %1 的折线当前降级为线段</source>
        <translation>OrCAD Capture XML 符号 %1 的折线当前降级为线段</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 暂不写入多边形填充，符号 %1 已拒绝导出</source>
        <translation>OrCAD Capture XML 暂不写入多边形填充，符号 %1 已拒绝导出</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 当前只支持完整重写，不支持追加或更新：%1</source>
        <translation>OrCAD Capture XML 当前只支持完整重写，不支持追加或更新：%1</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 没有可导出的符号</source>
        <translation>OrCAD Capture XML 没有可导出的符号</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 写入过程中发生错误：%1</source>
        <translation>OrCAD Capture XML 写入过程中发生错误：%1</translation>
    </message>
    <message>
        <source>OrCAD Capture XML 无法写入文件：%1</source>
        <translation>OrCAD Capture XML 无法写入文件：%1</translation>
    </message>
</context>
<context>
    <name>AltiumMessages</name>
    <message>
        <source>Altium: 封装 %1 的通孔焊盘 %2 的多边形外形偏离其孔 (%3, %4) mm，Altium 焊盘无法表示，已拒绝写入该封装</source>
        <translation>Altium: 封装 %1 的通孔焊盘 %2 的多边形外形偏离其孔 (%3, %4) mm，Altium 焊盘无法表示，已拒绝写入该封装</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的焊盘编号超过 255 字节，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的焊盘编号超过 255 字节，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的焊盘编号包含无法编码的字符，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的焊盘编号包含无法编码的字符，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效焊盘层号，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效焊盘层号，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效焊盘形状，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效焊盘形状，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含非正焊盘尺寸，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含非正焊盘尺寸，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含非正通孔尺寸，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含非正通孔尺寸，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效焊盘扩展属性，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效焊盘扩展属性，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的槽孔长度非正，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的槽孔长度非正，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型名称为空，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的 3D 模型名称为空，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型元数据包含参数分隔符、换行或 NUL，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的 3D 模型元数据包含参数分隔符、换行或 NUL，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型名称包含无法编码的字符，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的 3D 模型名称包含无法编码的字符，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型数据为空，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的 3D 模型数据为空，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型 ID 包含无法编码的字符，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的 3D 模型 ID 包含无法编码的字符，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型 ID 规范化后为空，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的 3D 模型 ID 规范化后为空，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 模型 ID 重复，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的 3D 模型 ID 重复，已拒绝写入</translation>
    </message>
    <message>
        <source>3D 元件体层名称</source>
        <translation>3D 元件体层名称</translation>
    </message>
    <message>
        <source>3D 元件体名称</source>
        <translation>3D 元件体名称</translation>
    </message>
    <message>
        <source>3D 元件体模型 ID</source>
        <translation>3D 元件体模型 ID</translation>
    </message>
    <message>
        <source>3D 元件体模型名称</source>
        <translation>3D 元件体模型名称</translation>
    </message>
    <message>
        <source>3D 元件体模型来源</source>
        <translation>3D 元件体模型来源</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效 3D 元件体层名，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效 3D 元件体层名，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效 3D 元件体类型，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效 3D 元件体类型，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效 3D 元件体透明度，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效 3D 元件体透明度，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效 3D 模型类型，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效 3D 模型类型，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 元件体未关联有效模型，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的 3D 元件体未关联有效模型，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的 3D 元件体数据超过 16 MiB，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的 3D 元件体数据超过 16 MiB，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的扩展图元索引无效: %2，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的扩展图元索引无效: %2，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的扩展图元对象名为空，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的扩展图元对象名为空，已拒绝写入</translation>
    </message>
    <message>
        <source>扩展图元对象名</source>
        <translation>扩展图元对象名</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的扩展参数键为空，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的扩展参数键为空，已拒绝写入</translation>
    </message>
    <message>
        <source>扩展参数键</source>
        <translation>扩展参数键</translation>
    </message>
    <message>
        <source>扩展参数值</source>
        <translation>扩展参数值</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的扩展图元索引重复: %2，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的扩展图元索引重复: %2，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装名称为空，已拒绝写入</source>
        <translation>Altium PcbLib 封装名称为空，已拒绝写入</translation>
    </message>
    <message>
        <source>封装名称</source>
        <translation>封装名称</translation>
    </message>
    <message>
        <source>封装描述</source>
        <translation>封装描述</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 名称超过 255 字节，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 名称超过 255 字节，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的高度必须为非负有限值，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的高度必须为非负有限值，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装名称重复（不区分大小写）: %1，已拒绝写入</source>
        <translation>Altium PcbLib 封装名称重复（不区分大小写）: %1，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效走线层号，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效走线层号，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含非正走线宽度，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含非正走线宽度，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的文本内容超过 255 字节，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的文本内容超过 255 字节，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的文本内容包含无法编码的字符，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的文本内容包含无法编码的字符，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效文本层号，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效文本层号，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效文本尺寸，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效文本尺寸，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效弧线层号，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效弧线层号，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含非正弧线半径，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含非正弧线半径，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含非正弧线宽度，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含非正弧线宽度，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效填充层号，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效填充层号，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 包含无效区域层号，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 包含无效区域层号，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 区域顶点不足，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 区域顶点不足，已拒绝写入</translation>
    </message>
    <message>
        <source>区域 V7 层名称</source>
        <translation>区域 V7 层名称</translation>
    </message>
    <message>
        <source>区域网络名称</source>
        <translation>区域网络名称</translation>
    </message>
    <message>
        <source>区域唯一标识</source>
        <translation>区域唯一标识</translation>
    </message>
    <message>
        <source>区域名称</source>
        <translation>区域名称</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的区域数据超过 16 MiB，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的区域数据超过 16 MiB，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的%2包含参数分隔符或 NUL，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的%2包含参数分隔符或 NUL，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的%2包含换行字符，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的%2包含换行字符，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 封装 %1 的%2包含无法编码的字符，已拒绝写入</source>
        <translation>Altium PcbLib 封装 %1 的%2包含无法编码的字符，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 输入封装为空，已拒绝写入</source>
        <translation>Altium PcbLib 输入封装为空，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 输出路径为空，已拒绝写入</source>
        <translation>Altium PcbLib 输出路径为空，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib 输出路径包含参数分隔符、换行或 NUL，已拒绝写入</source>
        <translation>Altium PcbLib 输出路径包含参数分隔符、换行或 NUL，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium PcbLib %1无效，已规范化为 %2</source>
        <translation>Altium PcbLib %1无效，已规范化为 %2</translation>
    </message>
    <message>
        <source>Altium PcbLib 无法创建复合文档：%1</source>
        <translation>Altium PcbLib 无法创建复合文档：%1</translation>
    </message>
    <message>
        <source>Altium PcbLib 文档结构错误：%1</source>
        <translation>Altium PcbLib 文档结构错误：%1</translation>
    </message>
    <message>
        <source>Altium PcbLib 写入文件失败：%1</source>
        <translation>Altium PcbLib 写入文件失败：%1</translation>
    </message>
    <message>
        <source>3D 模型 Z 偏移</source>
        <translation>3D 模型 Z 偏移</translation>
    </message>
    <message>
        <source>3D 模型 Z 旋转</source>
        <translation>3D 模型 Z 旋转</translation>
    </message>
    <message>
        <source>3D 模型 Y 旋转</source>
        <translation>3D 模型 Y 旋转</translation>
    </message>
    <message>
        <source>3D 模型 X 旋转</source>
        <translation>3D 模型 X 旋转</translation>
    </message>
    <message>
        <source>PCB 弧线起始角度</source>
        <translation>PCB 弧线起始角度</translation>
    </message>
    <message>
        <source>PCB 弧线结束角度</source>
        <translation>PCB 弧线结束角度</translation>
    </message>
    <message>
        <source>焊盘旋转角度</source>
        <translation>焊盘旋转角度</translation>
    </message>
    <message>
        <source>焊盘孔旋转角度</source>
        <translation>焊盘孔旋转角度</translation>
    </message>
    <message>
        <source>PCB 文本旋转角度</source>
        <translation>PCB 文本旋转角度</translation>
    </message>
    <message>
        <source>PCB 填充旋转角度</source>
        <translation>PCB 填充旋转角度</translation>
    </message>
    <message>
        <source>PCB 区域 X 坐标</source>
        <translation>PCB 区域 X 坐标</translation>
    </message>
    <message>
        <source>PCB 区域 Y 坐标</source>
        <translation>PCB 区域 Y 坐标</translation>
    </message>
    <message>
        <source>3D 元件体不透明度</source>
        <translation>3D 元件体不透明度</translation>
    </message>
    <message>
        <source>3D 元件体二维旋转</source>
        <translation>3D 元件体二维旋转</translation>
    </message>
    <message>
        <source>3D 元件体 X 旋转</source>
        <translation>3D 元件体 X 旋转</translation>
    </message>
    <message>
        <source>3D 元件体 Y 旋转</source>
        <translation>3D 元件体 Y 旋转</translation>
    </message>
    <message>
        <source>3D 元件体 Z 旋转</source>
        <translation>3D 元件体 Z 旋转</translation>
    </message>
    <message>
        <source>3D 元件体轮廓 X 坐标</source>
        <translation>3D 元件体轮廓 X 坐标</translation>
    </message>
    <message>
        <source>3D 元件体轮廓 Y 坐标</source>
        <translation>3D 元件体轮廓 Y 坐标</translation>
    </message>
    <message>
        <source>符号 %1 引脚 %2 名称文本参数无效，已跳过</source>
        <translation>符号 %1 引脚 %2 名称文本参数无效，已跳过</translation>
    </message>
    <message>
        <source>引脚 %1 名称文本</source>
        <translation>引脚 %1 名称文本</translation>
    </message>
    <message>
        <source>符号 %1 引脚 %2 编号文本参数无效，已跳过</source>
        <translation>符号 %1 引脚 %2 编号文本参数无效，已跳过</translation>
    </message>
    <message>
        <source>引脚 %1 编号文本</source>
        <translation>引脚 %1 编号文本</translation>
    </message>
    <message>
        <source>符号 %1 %2 的对齐锚点无效: %3，已回退为 middle</source>
        <translation>符号 %1 %2 的对齐锚点无效: %3，已回退为 middle</translation>
    </message>
    <message>
        <source>符号 %1 路径图元 %2 的线宽无效，已跳过</source>
        <translation>符号 %1 路径图元 %2 的线宽无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 路径图元 %2 的点列无效，已跳过</source>
        <translation>符号 %1 路径图元 %2 的点列无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 路径图元 %2 的段 %3 参数无效，已跳过</source>
        <translation>符号 %1 路径图元 %2 的段 %3 参数无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 路径图元 %2 的段 %3 圆弧半径量化后无效，已跳过</source>
        <translation>符号 %1 路径图元 %2 的段 %3 圆弧半径量化后无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 路径图元 %2 的段 %3 椭圆弧半径量化后无效，已跳过</source>
        <translation>符号 %1 路径图元 %2 的段 %3 椭圆弧半径量化后无效，已跳过</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的%2，已拒绝写入</source>
        <translation>Altium SchLib 组件 %1 的%2，已拒绝写入</translation>
    </message>
    <message>
        <source>%1超过 255 字节</source>
        <translation>%1超过 255 字节</translation>
    </message>
    <message>
        <source>%1包含 NUL 字符</source>
        <translation>%1包含 NUL 字符</translation>
    </message>
    <message>
        <source>%1包含无法编码的字符</source>
        <translation>%1包含无法编码的字符</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的%2包含参数分隔符或 NUL，已拒绝写入</source>
        <translation>Altium SchLib 组件 %1 的%2包含参数分隔符或 NUL，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的%2参数名无效: %3，已拒绝写入</source>
        <translation>Altium SchLib 组件 %1 的%2参数名无效: %3，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium SchLib 组件名称为空，已拒绝写入</source>
        <translation>Altium SchLib 组件名称为空，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 名称超过 255 字节，已拒绝写入</source>
        <translation>Altium SchLib 组件 %1 名称超过 255 字节，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium SchLib 组件名称包含无法编码的字符: %1，已拒绝写入</source>
        <translation>Altium SchLib 组件名称包含无法编码的字符: %1，已拒绝写入</translation>
    </message>
    <message>
        <source>组件名称</source>
        <translation>组件名称</translation>
    </message>
    <message>
        <source>组件描述</source>
        <translation>组件描述</translation>
    </message>
    <message>
        <source>位号前缀</source>
        <translation>位号前缀</translation>
    </message>
    <message>
        <source>组件别名</source>
        <translation>组件别名</translation>
    </message>
    <message>
        <source>引脚名称</source>
        <translation>引脚名称</translation>
    </message>
    <message>
        <source>引脚编号</source>
        <translation>引脚编号</translation>
    </message>
    <message>
        <source>文本内容</source>
        <translation>文本内容</translation>
    </message>
    <message>
        <source>文本字体名称</source>
        <translation>文本字体名称</translation>
    </message>
    <message>
        <source>文本对齐锚点</source>
        <translation>文本对齐锚点</translation>
    </message>
    <message>
        <source>文本框内容</source>
        <translation>文本框内容</translation>
    </message>
    <message>
        <source>文本框字体名称</source>
        <translation>文本框字体名称</translation>
    </message>
    <message>
        <source>图片文件名</source>
        <translation>图片文件名</translation>
    </message>
    <message>
        <source>参数值</source>
        <translation>参数值</translation>
    </message>
    <message>
        <source>实现模型名称</source>
        <translation>实现模型名称</translation>
    </message>
    <message>
        <source>实现模型类型</source>
        <translation>实现模型类型</translation>
    </message>
    <message>
        <source>实现数据文件类型</source>
        <translation>实现数据文件类型</translation>
    </message>
    <message>
        <source>实现数据文件实体</source>
        <translation>实现数据文件实体</translation>
    </message>
    <message>
        <source>实现参数值</source>
        <translation>实现参数值</translation>
    </message>
    <message>
        <source>引脚映射值</source>
        <translation>引脚映射值</translation>
    </message>
    <message>
        <source>Altium SchLib 组件名称重复（不区分大小写）: %1，已拒绝写入</source>
        <translation>Altium SchLib 组件名称重复（不区分大小写）: %1，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的 partCount 超出支持范围: %2，已拒绝写入</source>
        <translation>Altium SchLib 组件 %1 的 partCount 超出支持范围: %2，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的实现参数键无效: %2，已拒绝写入</source>
        <translation>Altium SchLib 组件 %1 的实现参数键无效: %2，已拒绝写入</translation>
    </message>
    <message>
        <source>源元数据</source>
        <translation>源元数据</translation>
    </message>
    <message>
        <source>源元数据值</source>
        <translation>源元数据值</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的 partCount 无效，已规范化为 1</source>
        <translation>Altium SchLib 组件 %1 的 partCount 无效，已规范化为 1</translation>
    </message>
    <message>
        <source>引脚</source>
        <translation>引脚</translation>
    </message>
    <message>
        <source>矩形图元</source>
        <translation>矩形图元</translation>
    </message>
    <message>
        <source>圆角矩形图元</source>
        <translation>圆角矩形图元</translation>
    </message>
    <message>
        <source>线段图元</source>
        <translation>线段图元</translation>
    </message>
    <message>
        <source>圆弧图元</source>
        <translation>圆弧图元</translation>
    </message>
    <message>
        <source>多边形图元</source>
        <translation>多边形图元</translation>
    </message>
    <message>
        <source>椭圆图元</source>
        <translation>椭圆图元</translation>
    </message>
    <message>
        <source>扇形图元</source>
        <translation>扇形图元</translation>
    </message>
    <message>
        <source>椭圆弧图元</source>
        <translation>椭圆弧图元</translation>
    </message>
    <message>
        <source>折线图元</source>
        <translation>折线图元</translation>
    </message>
    <message>
        <source>路径图元</source>
        <translation>路径图元</translation>
    </message>
    <message>
        <source>Bézier 图元</source>
        <translation>Bézier 图元</translation>
    </message>
    <message>
        <source>IEEE 图元</source>
        <translation>IEEE 图元</translation>
    </message>
    <message>
        <source>文本图元</source>
        <translation>文本图元</translation>
    </message>
    <message>
        <source>文本框图元</source>
        <translation>文本框图元</translation>
    </message>
    <message>
        <source>图片图元</source>
        <translation>图片图元</translation>
    </message>
    <message>
        <source>Altium SchLib 组件 %1 的%2 OWNERPARTID=%3 超出部件范围，已拒绝写入</source>
        <translation>Altium SchLib 组件 %1 的%2 OWNERPARTID=%3 超出部件范围，已拒绝写入</translation>
    </message>
    <message>
        <source>引脚 %1 名称</source>
        <translation>引脚 %1 名称</translation>
    </message>
    <message>
        <source>引脚 %1 编号</source>
        <translation>引脚 %1 编号</translation>
    </message>
    <message>
        <source>引脚 %1 方向无效: %2</source>
        <translation>引脚 %1 方向无效: %2</translation>
    </message>
    <message>
        <source>引脚 %1 电气类型无效: %2</source>
        <translation>引脚 %1 电气类型无效: %2</translation>
    </message>
    <message>
        <source>%1线宽索引无效: %2</source>
        <translation>%1线宽索引无效: %2</translation>
    </message>
    <message>
        <source>%1线型无效: %2</source>
        <translation>%1线型无效: %2</translation>
    </message>
    <message>
        <source>IEEE 图元方向无效: %1</source>
        <translation>IEEE 图元方向无效: %1</translation>
    </message>
    <message>
        <source>IEEE 图元符号编号无效: %1</source>
        <translation>IEEE 图元符号编号无效: %1</translation>
    </message>
    <message>
        <source>IEEE 图元缩放因子无效: %1</source>
        <translation>IEEE 图元缩放因子无效: %1</translation>
    </message>
    <message>
        <source>文本图元方向无效: %1</source>
        <translation>文本图元方向无效: %1</translation>
    </message>
    <message>
        <source>文本框图元方向无效: %1</source>
        <translation>文本框图元方向无效: %1</translation>
    </message>
    <message>
        <source>参数方向无效: %1</source>
        <translation>参数方向无效: %1</translation>
    </message>
    <message>
        <source>圆角矩形圆角半径无效</source>
        <translation>圆角矩形圆角半径无效</translation>
    </message>
    <message>
        <source>圆弧半径无效</source>
        <translation>圆弧半径无效</translation>
    </message>
    <message>
        <source>椭圆半径无效</source>
        <translation>椭圆半径无效</translation>
    </message>
    <message>
        <source>扇形半径无效</source>
        <translation>扇形半径无效</translation>
    </message>
    <message>
        <source>椭圆弧半径无效</source>
        <translation>椭圆弧半径无效</translation>
    </message>
    <message>
        <source>矩形图元边界尺寸无效</source>
        <translation>矩形图元边界尺寸无效</translation>
    </message>
    <message>
        <source>圆角矩形图元边界尺寸无效</source>
        <translation>圆角矩形图元边界尺寸无效</translation>
    </message>
    <message>
        <source>线段图元长度无效</source>
        <translation>线段图元长度无效</translation>
    </message>
    <message>
        <source>文本框边界尺寸无效</source>
        <translation>文本框边界尺寸无效</translation>
    </message>
    <message>
        <source>文本框文本边距无效: %1</source>
        <translation>文本框文本边距无效: %1</translation>
    </message>
    <message>
        <source>多边形顶点数量不足</source>
        <translation>多边形顶点数量不足</translation>
    </message>
    <message>
        <source>多边形顶点包含非有限坐标</source>
        <translation>多边形顶点包含非有限坐标</translation>
    </message>
    <message>
        <source>折线顶点数量不足</source>
        <translation>折线顶点数量不足</translation>
    </message>
    <message>
        <source>折线顶点包含非有限坐标</source>
        <translation>折线顶点包含非有限坐标</translation>
    </message>
    <message>
        <source>路径顶点数量不足</source>
        <translation>路径顶点数量不足</translation>
    </message>
    <message>
        <source>路径顶点包含非有限坐标</source>
        <translation>路径顶点包含非有限坐标</translation>
    </message>
    <message>
        <source>Bézier 控制点数量无效</source>
        <translation>Bézier 控制点数量无效</translation>
    </message>
    <message>
        <source>Bézier 控制点包含非有限坐标</source>
        <translation>Bézier 控制点包含非有限坐标</translation>
    </message>
    <message>
        <source>图片旋转角度无效</source>
        <translation>图片旋转角度无效</translation>
    </message>
    <message>
        <source>图片边界尺寸无效</source>
        <translation>图片边界尺寸无效</translation>
    </message>
    <message>
        <source>Altium SchLib 输入组件为空，已拒绝写入</source>
        <translation>Altium SchLib 输入组件为空，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium SchLib 输出路径为空，已拒绝写入</source>
        <translation>Altium SchLib 输出路径为空，已拒绝写入</translation>
    </message>
    <message>
        <source>Altium SchLib 无法创建复合文档：%1</source>
        <translation>Altium SchLib 无法创建复合文档：%1</translation>
    </message>
    <message>
        <source>Altium SchLib 文档结构错误：%1</source>
        <translation>Altium SchLib 文档结构错误：%1</translation>
    </message>
    <message>
        <source>Altium SchLib 写入文件失败：%1</source>
        <translation>Altium SchLib 写入文件失败：%1</translation>
    </message>
    <message>
        <source>图元</source>
        <translation>图元</translation>
    </message>
    <message>
        <source>Altium SchLib %1无效，已规范化为 %2 度</source>
        <translation>Altium SchLib %1无效，已规范化为 %2 度</translation>
    </message>
    <message>
        <source>Altium SchLib %1 OWNERPARTID=%2 无效，已规范化为 %3</source>
        <translation>Altium SchLib %1 OWNERPARTID=%2 无效，已规范化为 %3</translation>
    </message>
    <message>
        <source>符号 %1 的 graphicOrder 不完整或包含无效引用，已回退到默认图元顺序</source>
        <translation>符号 %1 的 graphicOrder 不完整或包含无效引用，已回退到默认图元顺序</translation>
    </message>
    <message>
        <source>Altium SchLib 文本内容为空，仍保留记录以维持记录计数</source>
        <translation>Altium SchLib 文本内容为空，仍保留记录以维持记录计数</translation>
    </message>
    <message>
        <source>Altium SchLib 文本字体大小无效，已回退为默认字体大小</source>
        <translation>Altium SchLib 文本字体大小无效，已回退为默认字体大小</translation>
    </message>
    <message>
        <source>Altium SchLib 文本字体 ID 无效，已回退为默认字体</source>
        <translation>Altium SchLib 文本字体 ID 无效，已回退为默认字体</translation>
    </message>
    <message>
        <source>Altium SchLib 文本对齐锚点无效: %1，已回退为 middle</source>
        <translation>Altium SchLib 文本对齐锚点无效: %1，已回退为 middle</translation>
    </message>
    <message>
        <source>Altium SchLib Bézier 图元控制点数量无效（数量为 %1），已跳过</source>
        <translation>Altium SchLib Bézier 图元控制点数量无效（数量为 %1），已跳过</translation>
    </message>
    <message>
        <source>扇形起始角度</source>
        <translation>扇形起始角度</translation>
    </message>
    <message>
        <source>扇形结束角度</source>
        <translation>扇形结束角度</translation>
    </message>
    <message>
        <source>椭圆弧起始角度</source>
        <translation>椭圆弧起始角度</translation>
    </message>
    <message>
        <source>椭圆弧结束角度</source>
        <translation>椭圆弧结束角度</translation>
    </message>
    <message>
        <source>圆弧起始角度</source>
        <translation>圆弧起始角度</translation>
    </message>
    <message>
        <source>圆弧结束角度</source>
        <translation>圆弧结束角度</translation>
    </message>
    <message>
        <source>Altium SchLib 文本框字体大小无效，已回退为默认字体大小</source>
        <translation>Altium SchLib 文本框字体大小无效，已回退为默认字体大小</translation>
    </message>
    <message>
        <source>Altium SchLib 文本框字体 ID 无效，已回退为默认字体</source>
        <translation>Altium SchLib 文本框字体 ID 无效，已回退为默认字体</translation>
    </message>
    <message>
        <source>Altium SchLib 文本框内容为空，仍保留记录以维持记录计数</source>
        <translation>Altium SchLib 文本框内容为空，仍保留记录以维持记录计数</translation>
    </message>
    <message>
        <source>组件 %1 图片 %2 的外部文件名为空，已跳过文件引用</source>
        <translation>组件 %1 图片 %2 的外部文件名为空，已跳过文件引用</translation>
    </message>
    <message>
        <source>组件 %1 图片 %2 的嵌入数据为空，已跳过 Storage</source>
        <translation>组件 %1 图片 %2 的嵌入数据为空，已跳过 Storage</translation>
    </message>
    <message>
        <source>组件 %1 图片 %2 的嵌入文件名超过 255 字节，已跳过 Storage</source>
        <translation>组件 %1 图片 %2 的嵌入文件名超过 255 字节，已跳过 Storage</translation>
    </message>
    <message>
        <source>组件 %1 图片 %2 的嵌入文件名无效: %3，已跳过 Storage</source>
        <translation>组件 %1 图片 %2 的嵌入文件名无效: %3，已跳过 Storage</translation>
    </message>
    <message>
        <source>组件 %1 图片 %2 的嵌入文件名 %3 重复，已改为 %4</source>
        <translation>组件 %1 图片 %2 的嵌入文件名 %3 重复，已改为 %4</translation>
    </message>
    <message>
        <source>Altium SchLib 图片 Storage 条目无效，已跳过: %1</source>
        <translation>Altium SchLib 图片 Storage 条目无效，已跳过: %1</translation>
    </message>
    <message>
        <source>Altium SchLib 图片 Storage 条目过大，已跳过: %1</source>
        <translation>Altium SchLib 图片 Storage 条目过大，已跳过: %1</translation>
    </message>
    <message>
        <source>符号 %1 参数 %2 的位置、旋转角度或名称无效，已跳过</source>
        <translation>符号 %1 参数 %2 的位置、旋转角度或名称无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 参数 %2 的字体大小无效，已跳过</source>
        <translation>符号 %1 参数 %2 的字体大小无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 引脚 %2 的位置或长度无效，已跳过</source>
        <translation>符号 %1 引脚 %2 的位置或长度无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 矩形图元 %2 的边界无效，已跳过</source>
        <translation>符号 %1 矩形图元 %2 的边界无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 矩形图元 %2 的圆角半径无效，已钳制为非负值</source>
        <translation>符号 %1 矩形图元 %2 的圆角半径无效，已钳制为非负值</translation>
    </message>
    <message>
        <source>符号 %1 矩形图元 %2 的线宽无效，已跳过</source>
        <translation>符号 %1 矩形图元 %2 的线宽无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 圆图元 %2 的中心或线宽无效，已跳过</source>
        <translation>符号 %1 圆图元 %2 的中心或线宽无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 圆图元 %2 的半径无效，已跳过</source>
        <translation>符号 %1 圆图元 %2 的半径无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 圆图元 %2 半径量化后无效，已跳过</source>
        <translation>符号 %1 圆图元 %2 半径量化后无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 圆弧图元 %2 的点列或线宽无效，已跳过</source>
        <translation>符号 %1 圆弧图元 %2 的点列或线宽无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 圆弧图元 %2 三点退化，已使用安全回退圆心</source>
        <translation>符号 %1 圆弧图元 %2 三点退化，已使用安全回退圆心</translation>
    </message>
    <message>
        <source>符号 %1 圆弧图元 %2 半径量化后无效，已跳过</source>
        <translation>符号 %1 圆弧图元 %2 半径量化后无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 多边形图元 %2 的点列无效，已跳过</source>
        <translation>符号 %1 多边形图元 %2 的点列无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 多边形图元 %2 的线宽无效，已跳过</source>
        <translation>符号 %1 多边形图元 %2 的线宽无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 折线图元 %2 的点列无效，已跳过</source>
        <translation>符号 %1 折线图元 %2 的点列无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 折线图元 %2 的线宽无效，已跳过</source>
        <translation>符号 %1 折线图元 %2 的线宽无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 Bézier 图元 %2 的控制点参数无效（数量为 %3），已跳过</source>
        <translation>符号 %1 Bézier 图元 %2 的控制点参数无效（数量为 %3），已跳过</translation>
    </message>
    <message>
        <source>符号 %1 Bézier 图元 %2 的线宽无效，已跳过</source>
        <translation>符号 %1 Bézier 图元 %2 的线宽无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 IEEE 图形 %2 的位置无效，已跳过</source>
        <translation>符号 %1 IEEE 图形 %2 的位置无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 文本图元 %2 的内容或几何参数无效，已跳过</source>
        <translation>符号 %1 文本图元 %2 的内容或几何参数无效，已跳过</translation>
    </message>
    <message>
        <source>文本图元 %1</source>
        <translation>文本图元 %1</translation>
    </message>
    <message>
        <source>符号 %1 文本框图元 %2 的几何参数无效，已跳过</source>
        <translation>符号 %1 文本框图元 %2 的几何参数无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 图片图元 %2 包含未解析的 data URL，已跳过</source>
        <translation>符号 %1 图片图元 %2 包含未解析的 data URL，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 图片图元 %2 的边界、线宽或资源无效，已跳过</source>
        <translation>符号 %1 图片图元 %2 的边界、线宽或资源无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 椭圆图元 %2 的几何参数无效，已跳过</source>
        <translation>符号 %1 椭圆图元 %2 的几何参数无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 椭圆图元 %2 半径量化后无效，已跳过</source>
        <translation>符号 %1 椭圆图元 %2 半径量化后无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 扇形图元 %2 的几何参数无效，已跳过</source>
        <translation>符号 %1 扇形图元 %2 的几何参数无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 扇形图元 %2 半径量化后无效，已跳过</source>
        <translation>符号 %1 扇形图元 %2 半径量化后无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 椭圆弧图元 %2 的几何参数无效，已跳过</source>
        <translation>符号 %1 椭圆弧图元 %2 的几何参数无效，已跳过</translation>
    </message>
    <message>
        <source>符号 %1 椭圆弧图元 %2 半径量化后无效，已跳过</source>
        <translation>符号 %1 椭圆弧图元 %2 半径量化后无效，已跳过</translation>
    </message>
    <message>
        <source>Altium SchLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1</source>
        <translation>Altium SchLib 暂不支持在已有库上追加或更新，已拒绝覆盖: %1</translation>
    </message>
    <message>
        <source>无法创建存储: %1/%2</source>
        <translation>无法创建存储: %1/%2</translation>
    </message>
    <message>
        <source>存储路径重复: %1</source>
        <translation>存储路径重复: %1</translation>
    </message>
    <message>
        <source>无法写入流: %1/%2</source>
        <translation>无法写入流: %1/%2</translation>
    </message>
    <message>
        <source>流路径重复: %1</source>
        <translation>流路径重复: %1</translation>
    </message>
    <message>
        <source>无法暂存流: %1</source>
        <translation>无法暂存流: %1</translation>
    </message>
</context>
<context>
    <name>HorizonMessages</name>
    <message>
        <source>Horizon: 运行已停止，已结束 Python（%1，进程 %2）及其启动的进程；库保持原样</source>
        <translation>Horizon: 运行已停止，已结束 Python（%1，进程 %2）及其启动的进程；库保持原样</translation>
    </message>
    <message>
        <source>Horizon: 正在等待 Python（%1，进程 %2）确认能导入 horizon 模块</source>
        <translation>Horizon: 正在等待 Python（%1，进程 %2）确认能导入 horizon 模块</translation>
    </message>
    <message>
        <source>运行已停止，检查未完成</source>
        <translation>运行已停止，检查未完成</translation>
    </message>
    <message>
        <source>Horizon: 正在等待官方 %1（Python，进程 %2）完成：%3</source>
        <translation>Horizon: 正在等待官方 %1（Python，进程 %2）完成：%3</translation>
    </message>
    <message>
        <source>Horizon: 运行已停止，已结束 Python（%1，进程 %2）及其启动的进程；Pool %3 已写入，但尚未注册</source>
        <translation>Horizon: 运行已停止，已结束 Python（%1，进程 %2）及其启动的进程；Pool %3 已写入，但尚未注册</translation>
    </message>
    <message>
        <source>Horizon: 没有可导出的封装</source>
        <translation>Horizon: 没有可导出的封装</translation>
    </message>
    <message>
        <source>第 %1 个封装</source>
        <translation>第 %1 个封装</translation>
    </message>
    <message>
        <source>组件</source>
        <translation>组件</translation>
    </message>
    <message>
        <source>Horizon: 没有可导出的完整组件</source>
        <translation>Horizon: 没有可导出的完整组件</translation>
    </message>
    <message>
        <source>Horizon: 没有可导出的符号</source>
        <translation>Horizon: 没有可导出的符号</translation>
    </message>
    <message>
        <source>Horizon: 符号名称为空</source>
        <translation>Horizon: 符号名称为空</translation>
    </message>
    <message>
        <source>符号</source>
        <translation>符号</translation>
    </message>
    <message>
        <source>Horizon: 组件 %1 的符号引脚编号 %2 重复，无法建立唯一 pad_map</source>
        <translation>Horizon: 组件 %1 的符号引脚编号 %2 重复，无法建立唯一 pad_map</translation>
    </message>
    <message>
        <source>Horizon: 组件 %1 的焊盘 %2 找不到符号引脚</source>
        <translation>Horizon: 组件 %1 的焊盘 %2 找不到符号引脚</translation>
    </message>
    <message>
        <source>Horizon: 组件 %1 的符号引脚 %2 找不到对应焊盘</source>
        <translation>Horizon: 组件 %1 的符号引脚 %2 找不到对应焊盘</translation>
    </message>
    <message>
        <source>Horizon: 组件 %1 缺少 symbol 或 footprint</source>
        <translation>Horizon: 组件 %1 缺少 symbol 或 footprint</translation>
    </message>
    <message>
        <source>Horizon: KeepOut 图元不能映射为普通封装图层；仅支持区域图元的原生 keepouts：%1</source>
        <translation>Horizon: KeepOut 图元不能映射为普通封装图层；仅支持区域图元的原生 keepouts：%1</translation>
    </message>
    <message>
        <source>Horizon: 不支持的层降级为 top package：%1</source>
        <translation>Horizon: 不支持的层降级为 top package：%1</translation>
    </message>
    <message>
        <source>Horizon: 封装 %1 的第 %2 个 %3 使用 KeepOut 层；该图元没有等价的原生 keepout 表达，已拒绝导出</source>
        <translation>Horizon: 封装 %1 的第 %2 个 %3 使用 KeepOut 层；该图元没有等价的原生 keepout 表达，已拒绝导出</translation>
    </message>
    <message>
        <source>Horizon: 符号 %1 Part %2 的 %3 个 %4 图元暂不支持，已跳过</source>
        <translation>Horizon: 符号 %1 Part %2 的 %3 个 %4 图元暂不支持，已跳过</translation>
    </message>
    <message>
        <source>Horizon: 符号 %1 Part %2 的 %3 个 %4 图元使用折线/多边形近似</source>
        <translation>Horizon: 符号 %1 Part %2 的 %3 个 %4 图元使用折线/多边形近似</translation>
    </message>
    <message>
        <source>%1/%2（无编号）</source>
        <translation>%1/%2（无编号）</translation>
    </message>
    <message>
        <source>%1/%2（安装孔）</source>
        <translation>%1/%2（安装孔）</translation>
    </message>
    <message>
        <source>Horizon: %1 名称清洗后输出路径冲突：%2（%3 与 %4）</source>
        <translation>Horizon: %1 名称清洗后输出路径冲突：%2（%3 与 %4）</translation>
    </message>
    <message>
        <source>封装</source>
        <translation>封装</translation>
    </message>
    <message>
        <source>焊盘</source>
        <translation>焊盘</translation>
    </message>
    <message>
        <source>Horizon: 封装 %1 存在空焊盘编号</source>
        <translation>Horizon: 封装 %1 存在空焊盘编号</translation>
    </message>
    <message>
        <source>Horizon: 封装 %1 存在重复焊盘编号 %2</source>
        <translation>Horizon: 封装 %1 存在重复焊盘编号 %2</translation>
    </message>
    <message>
        <source>Horizon: 封装 %1 在 %2 与 %3 中的焊盘不同；同名封装只能有一种几何</source>
        <translation>Horizon: 封装 %1 在 %2 与 %3 中的焊盘不同；同名封装只能有一种几何</translation>
    </message>
    <message>
        <source>Horizon: 封装 %1 的 3D 模型 %2 没有已加载的数据，未写入</source>
        <translation>Horizon: 封装 %1 的 3D 模型 %2 没有已加载的数据，未写入</translation>
    </message>
    <message>
        <source>Horizon: 第 %1 个 3D 模型没有有效的 STEP 或 OBJ 数据</source>
        <translation>Horizon: 第 %1 个 3D 模型没有有效的 STEP 或 OBJ 数据</translation>
    </message>
    <message>
        <source>Horizon: 第 %1 个 3D 模型只有 OBJ 数据；当前 Horizon 仅支持 STEP 模型</source>
        <translation>Horizon: 第 %1 个 3D 模型只有 OBJ 数据；当前 Horizon 仅支持 STEP 模型</translation>
    </message>
    <message>
        <source>Horizon: 无法提交 3D 模型文件：%1</source>
        <translation>Horizon: 无法提交 3D 模型文件：%1</translation>
    </message>
    <message>
        <source>Horizon: IR 未提供圆角半径，Pad %1 按 rectangle 输出</source>
        <translation>Horizon: IR 未提供圆角半径，Pad %1 按 rectangle 输出</translation>
    </message>
    <message>
        <source>Horizon: Pad %1 的自定义形状缺少至少 3 个顶点</source>
        <translation>Horizon: Pad %1 的自定义形状缺少至少 3 个顶点</translation>
    </message>
    <message>
        <source>Horizon: Pad %1 的自定义轮廓已写入 padstack polygon</source>
        <translation>Horizon: Pad %1 的自定义轮廓已写入 padstack polygon</translation>
    </message>
    <message>
        <source>Horizon: 文件提交失败：%1</source>
        <translation>Horizon: 文件提交失败：%1</translation>
    </message>
    <message>
        <source>Horizon: 无法写入文件：%1</source>
        <translation>Horizon: 无法写入文件：%1</translation>
    </message>
    <message>
        <source>Horizon: 无法创建 Pool 目录：%1</source>
        <translation>Horizon: 无法创建 Pool 目录：%1</translation>
    </message>
    <message>
        <source>PoolManager 注册</source>
        <translation>PoolManager 注册</translation>
    </message>
    <message>
        <source>Horizon: %1 指定的 Python（%2）无法导入 horizon 模块：%3</source>
        <translation>Horizon: %1 指定的 Python（%2）无法导入 horizon 模块：%3</translation>
    </message>
    <message>
        <source>Horizon: 没有能导入 horizon 模块的 Python（已试 %1）；请安装 Horizon EDA 的 Python 模块，或用环境变量 %2 指定带此模块的解释器</source>
        <translation>Horizon: 没有能导入 horizon 模块的 Python（已试 %1）；请安装 Horizon EDA 的 Python 模块，或用环境变量 %2 指定带此模块的解释器</translation>
    </message>
    <message>
        <source>Horizon: 无法读取 pool.json：%1</source>
        <translation>Horizon: 无法读取 pool.json：%1</translation>
    </message>
    <message>
        <source>Horizon: %1 前缺少 pool.json：%2</source>
        <translation>Horizon: %1 前缺少 pool.json：%2</translation>
    </message>
    <message>
        <source>Horizon: %1 无法启动官方 Python binding（%2）：%3</source>
        <translation>Horizon: %1 无法启动官方 Python binding（%2）：%3</translation>
    </message>
    <message>
        <source>Horizon: 官方 %1 已取消：%2</source>
        <translation>Horizon: 官方 %1 已取消：%2</translation>
    </message>
    <message>
        <source>Horizon: 官方 %1 超时：%2</source>
        <translation>Horizon: 官方 %1 超时：%2</translation>
    </message>
    <message>
        <source>Horizon: 官方 %1 失败：%2</source>
        <translation>Horizon: 官方 %1 失败：%2</translation>
    </message>
    <message>
        <source>Horizon: 官方 PoolUpdater 未生成有效 pool.db：%1</source>
        <translation>Horizon: 官方 PoolUpdater 未生成有效 pool.db：%1</translation>
    </message>
    <message>
        <source>Horizon: Pool 注册前缺少有效 pool.db：%1</source>
        <translation>Horizon: Pool 注册前缺少有效 pool.db：%1</translation>
    </message>
    <message>
        <source>Horizon: Pool 已注册；已运行的 Horizon 不会通过外部接口自动刷新，请手动重新加载或重启 Horizon</source>
        <translation>Horizon: Pool 已注册；已运行的 Horizon 不会通过外部接口自动刷新，请手动重新加载或重启 Horizon</translation>
    </message>
    <message>
        <source>Horizon: 未直接表达的引脚电气类型降级为 passive：%1</source>
        <translation>Horizon: 未直接表达的引脚电气类型降级为 passive：%1</translation>
    </message>
    <message>
        <source>Horizon: Power 引脚降级为 power_input：%1</source>
        <translation>Horizon: Power 引脚降级为 power_input：%1</translation>
    </message>
    <message>
        <source>Horizon: 未知引脚电气类型：%1</source>
        <translation>Horizon: 未知引脚电气类型：%1</translation>
    </message>
    <message>
        <source>Horizon: 符号 %1 Part %2 存在空引脚编号</source>
        <translation>Horizon: 符号 %1 Part %2 存在空引脚编号</translation>
    </message>
    <message>
        <source>程序无法启动：%1</source>
        <translation>程序无法启动：%1</translation>
    </message>
    <message>
        <source>程序异常终止</source>
        <translation>程序异常终止</translation>
    </message>
    <message>
        <source>程序没有及时响应</source>
        <translation>程序没有及时响应</translation>
    </message>
    <message>
        <source>无法与程序交换数据</source>
        <translation>无法与程序交换数据</translation>
    </message>
    <message>
        <source>程序以退出码 %1 结束</source>
        <translation>程序以退出码 %1 结束</translation>
    </message>
    <message>
        <source>程序失败，原因不明</source>
        <translation>程序失败，原因不明</translation>
    </message>
    <message>
        <source>没有指定程序</source>
        <translation>没有指定程序</translation>
    </message>
</context>
<context>
    <name>CommitMessages</name>
    <message>
        <source>%1 是%2，不是锁文件：请将它移走后重试</source>
        <translation>%1 是%2，不是锁文件：请将它移走后重试</translation>
    </message>
    <message>
        <source>进程未知</source>
        <translation>进程未知</translation>
    </message>
    <message>
        <source>正在等待转换到 %1 的运行（%2）完成其提交</source>
        <translation>正在等待转换到 %1 的运行（%2）完成其提交</translation>
    </message>
    <message>
        <source>已停止等待转换到 %1 的运行（%2）：它的提交保持原样，由那个转换或之后的启动完成</source>
        <translation>已停止等待转换到 %1 的运行（%2）：它的提交保持原样，由那个转换或之后的启动完成</translation>
    </message>
    <message>
        <source>正在等待持有 KiCad 库表 %1 的转换（%2）放开它</source>
        <translation>正在等待持有 KiCad 库表 %1 的转换（%2）放开它</translation>
    </message>
    <message>
        <source>已停止等待 KiCad 库表 %1（由 %2 持有）：库表保持原样</source>
        <translation>已停止等待 KiCad 库表 %1（由 %2 持有）：库表保持原样</translation>
    </message>
    <message>
        <source>正在等待向 LibrePCB 项目库 %1 添加元件的转换（%2）完成</source>
        <translation>正在等待向 LibrePCB 项目库 %1 添加元件的转换（%2）完成</translation>
    </message>
    <message>
        <source>已停止等待 LibrePCB 项目库 %1（%2 正在向其添加元件）：项目库保持原样</source>
        <translation>已停止等待 LibrePCB 项目库 %1（%2 正在向其添加元件）：项目库保持原样</translation>
    </message>
    <message>
        <source>%1 不是文件、文件夹或链接，无法复制</source>
        <translation>%1 不是文件、文件夹或链接，无法复制</translation>
    </message>
    <message>
        <source>进程 %1</source>
        <translation>进程 %1</translation>
    </message>
    <message>
        <source>主机“%2”上的进程 %1</source>
        <translation>主机“%2”上的进程 %1</translation>
    </message>
    <message>
        <source>本机另一个进程命名空间中的转换</source>
        <translation>本机另一个进程命名空间中的转换</translation>
    </message>
    <message>
        <source>本机另一个进程命名空间中的转换（主机“%1”）</source>
        <translation>本机另一个进程命名空间中的转换（主机“%1”）</translation>
    </message>
    <message>
        <source>主机“%1”上位于独立进程命名空间中的转换</source>
        <translation>主机“%1”上位于独立进程命名空间中的转换</translation>
    </message>
    <message>
        <source>%1 挡住了去路</source>
        <translation>%1 挡住了去路</translation>
    </message>
    <message>
        <source>%1 不见了</source>
        <translation>%1 不见了</translation>
    </message>
    <message>
        <source>无法写入 %1：%2 中记录的转换尚未完成，且写入相同的库；未做任何更改</source>
        <translation>无法写入 %1：%2 中记录的转换尚未完成，且写入相同的库；未做任何更改</translation>
    </message>
    <message>
        <source>无法添加到 %1：另一个转换在本次转换期间更改了它（%2）；未做任何更改</source>
        <translation>无法添加到 %1：另一个转换在本次转换期间更改了它（%2）；未做任何更改</translation>
    </message>
    <message>
        <source>无法在备份文件夹 %1 中备份：%2</source>
        <translation>无法在备份文件夹 %1 中备份：%2</translation>
    </message>
    <message>
        <source>没有要提交的内容</source>
        <translation>没有要提交的内容</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1：%2</source>
        <translation>无法创建文件夹 %1：%2</translation>
    </message>
    <message>
        <source>拒绝写入：%1</source>
        <translation>拒绝写入：%1</translation>
    </message>
    <message>
        <source>本次转换暂停的时间超过了其锁的有效期，另一个转换将其视为已结束的转换；%1 中未做任何更改</source>
        <translation>本次转换暂停的时间超过了其锁的有效期，另一个转换将其视为已结束的转换；%1 中未做任何更改</translation>
    </message>
    <message>
        <source>另一个运行接管了本次运行的锁，以及它所更改的内容</source>
        <translation>另一个运行接管了本次运行的锁，以及它所更改的内容</translation>
    </message>
    <message>
        <source>%1 已被另一种类型的条目占用</source>
        <translation>%1 已被另一种类型的条目占用</translation>
    </message>
    <message>
        <source>无法将新库可靠地写入 %1：%2</source>
        <translation>无法将新库可靠地写入 %1：%2</translation>
    </message>
    <message>
        <source>无法写入备份文件夹 %1：%2</source>
        <translation>无法写入备份文件夹 %1：%2</translation>
    </message>
    <message>
        <source>无法在 %1 中备份：%2</source>
        <translation>无法在 %1 中备份：%2</translation>
    </message>
    <message>
        <source>无法写入输出文件夹 %1：%2</source>
        <translation>无法写入输出文件夹 %1：%2</translation>
    </message>
    <message>
        <source>无法添加到 %1：另一个转换在本次转换期间更改了它；未做任何更改</source>
        <translation>无法添加到 %1：另一个转换在本次转换期间更改了它；未做任何更改</translation>
    </message>
    <message>
        <source>无法将新的 %1 放到位：%2</source>
        <translation>无法将新的 %1 放到位：%2</translation>
    </message>
    <message>
        <source>本次转换暂停的时间超过了它的锁的期限，另一个转换接手了它的提交；那个转换尚未完成提交，下次启动时会完成它：%1</source>
        <translation>本次转换暂停的时间超过了它的锁的期限，另一个转换接手了它的提交；那个转换尚未完成提交，下次启动时会完成它：%1</translation>
    </message>
    <message>
        <source>本次转换暂停的时间超过了它的锁的期限，另一个转换完成了它的提交：%3 中的 %2 个路径里有 %1 个保存着本次转换写入的内容，其余的由那个转换列出</source>
        <translation>本次转换暂停的时间超过了它的锁的期限，另一个转换完成了它的提交：%3 中的 %2 个路径里有 %1 个保存着本次转换写入的内容，其余的由那个转换列出</translation>
    </message>
    <message>
        <source>通往最终路径的途中有符号链接：%1</source>
        <translation>通往最终路径的途中有符号链接：%1</translation>
    </message>
    <message>
        <source>最终路径在输出文件夹之外：%1</source>
        <translation>最终路径在输出文件夹之外：%1</translation>
    </message>
    <message>
        <source>路径不是规范的绝对路径：%1</source>
        <translation>路径不是规范的绝对路径：%1</translation>
    </message>
    <message>
        <source>意外的备份路径：%1</source>
        <translation>意外的备份路径：%1</translation>
    </message>
    <message>
        <source>临时路径在暂存文件夹之外：%1</source>
        <translation>临时路径在暂存文件夹之外：%1</translation>
    </message>
    <message>
        <source>无法在 %2 中保留 %1 的备份：%3</source>
        <translation>无法在 %2 中保留 %1 的备份：%3</translation>
    </message>
    <message>
        <source>备份路径已被占用</source>
        <translation>备份路径已被占用</translation>
    </message>
    <message>
        <source>它的暂存文件夹正在使用中</source>
        <translation>它的暂存文件夹正在使用中</translation>
    </message>
    <message>
        <source>暂存的文件 %1 不见了</source>
        <translation>暂存的文件 %1 不见了</translation>
    </message>
    <message>
        <source>转换在提交库之前已取消</source>
        <translation>转换在提交库之前已取消</translation>
    </message>
    <message>
        <source>输出文件夹不安全：%1</source>
        <translation>输出文件夹不安全：%1</translation>
    </message>
    <message>
        <source>备份集不安全：%1</source>
        <translation>备份集不安全：%1</translation>
    </message>
    <message>
        <source>它的记录无法读取</source>
        <translation>它的记录无法读取</translation>
    </message>
    <message>
        <source>正在等待持有 %1 中备份集计数器的转换（%2）放开它</source>
        <translation>正在等待持有 %1 中备份集计数器的转换（%2）放开它</translation>
    </message>
    <message>
        <source>已停止等待 %1 中备份集的计数器（由 %2 持有）：这次提交的备份集未编号，按其时间排序</source>
        <translation>已停止等待 %1 中备份集的计数器（由 %2 持有）：这次提交的备份集未编号，按其时间排序</translation>
    </message>
    <message>
        <source>已停止等待 %1 中备份集的计数器（由 %2 持有）：这次启动的运行时间未记录</source>
        <translation>已停止等待 %1 中备份集的计数器（由 %2 持有）：这次启动的运行时间未记录</translation>
    </message>
    <message>
        <source>正在等待 %1 所在文件系统的时钟走动</source>
        <translation>正在等待 %1 所在文件系统的时钟走动</translation>
    </message>
    <message>
        <source>已停止等待 %1 所在文件系统的时钟：按其条目描述它</source>
        <translation>已停止等待 %1 所在文件系统的时钟：按其条目描述它</translation>
    </message>
    <message>
        <source>正在等待另一个启动（%2）完成对 %1 中备份的恢复</source>
        <translation>正在等待另一个启动（%2）完成对 %1 中备份的恢复</translation>
    </message>
    <message>
        <source>已停止等待另一个启动（%2）恢复 %1 中的备份：这次启动没有恢复它们</source>
        <translation>已停止等待另一个启动（%2）恢复 %1 中的备份：这次启动没有恢复它们</translation>
    </message>
</context>
<context>
    <name>CacheMessages</name>
    <message>
        <source>%1 是%2，不是锁文件：无法锁定元件缓存 %3，本次更改没有进行。请将它移走后重试。</source>
        <translation>%1 是%2，不是锁文件：无法锁定元件缓存 %3，本次更改没有进行。请将它移走后重试。</translation>
    </message>
    <message>
        <source>再次读取时，%1 的缓存 CAD 数据没有给出符号</source>
        <translation>再次读取时，%1 的缓存 CAD 数据没有给出符号</translation>
    </message>
    <message>
        <source>再次读取时，%1 的缓存 CAD 数据没有给出封装</source>
        <translation>再次读取时，%1 的缓存 CAD 数据没有给出封装</translation>
    </message>
    <message>
        <source>%1 的缓存 CAD 数据在转换期间已更改或丢失；请重新转换该元器件</source>
        <translation>%1 的缓存 CAD 数据在转换期间已更改或丢失；请重新转换该元器件</translation>
    </message>
    <message>
        <source>无法再次读取 %1 的缓存 CAD 数据</source>
        <translation>无法再次读取 %1 的缓存 CAD 数据</translation>
    </message>
    <message>
        <source>CAD 数据请求失败</source>
        <translation>CAD 数据请求失败</translation>
    </message>
    <message>
        <source>无法解析 CAD 数据应答的 JSON</source>
        <translation>无法解析 CAD 数据应答的 JSON</translation>
    </message>
    <message>
        <source>API 返回了失败</source>
        <translation>API 返回了失败</translation>
    </message>
    <message>
        <source>API 应答缺少结果字段</source>
        <translation>API 应答缺少结果字段</translation>
    </message>
    <message>
        <source>CAD 数据为空</source>
        <translation>CAD 数据为空</translation>
    </message>
    <message>
        <source>无法从 EasyEDA JSON 中解析符号数据</source>
        <translation>无法从 EasyEDA JSON 中解析符号数据</translation>
    </message>
    <message>
        <source>无法从 EasyEDA JSON 中解析封装数据（库可能已损坏）</source>
        <translation>无法从 EasyEDA JSON 中解析封装数据（库可能已损坏）</translation>
    </message>
    <message>
        <source>正在等待另一个程序完成对元件缓存 %1 的更改</source>
        <translation>正在等待另一个程序完成对元件缓存 %1 的更改</translation>
    </message>
    <message>
        <source>已停止等待另一个程序对元件缓存 %1 的更改：本次更改没有进行</source>
        <translation>已停止等待另一个程序对元件缓存 %1 的更改：本次更改没有进行</translation>
    </message>
    <message>
        <source>正在等待本程序对元件缓存 %1 的另一项更改完成</source>
        <translation>正在等待本程序对元件缓存 %1 的另一项更改完成</translation>
    </message>
    <message>
        <source>已停止等待本程序对元件缓存 %1 的另一项更改：本次更改没有进行</source>
        <translation>已停止等待本程序对元件缓存 %1 的另一项更改：本次更改没有进行</translation>
    </message>
</context>
<context>
    <name>ExportServiceMessages</name>
    <message>
        <source>%1 是%2，不是锁文件：无法锁定库“%3”（%4），未做任何更改。请将它移走后重试。</source>
        <translation>%1 是%2，不是锁文件：无法锁定库“%3”（%4），未做任何更改。请将它移走后重试。</translation>
    </message>
    <message>
        <source>%1 是%2，不是普通文件，没有读取它</source>
        <translation>%1 是%2，不是普通文件，没有读取它</translation>
    </message>
    <message>
        <source>一个 FIFO（命名管道）</source>
        <translation>一个 FIFO（命名管道）</translation>
    </message>
    <message>
        <source>一个套接字</source>
        <translation>一个套接字</translation>
    </message>
    <message>
        <source>一个设备文件</source>
        <translation>一个设备文件</translation>
    </message>
    <message>
        <source>一个文件夹</source>
        <translation>一个文件夹</translation>
    </message>
    <message>
        <source>一个符号链接</source>
        <translation>一个符号链接</translation>
    </message>
    <message>
        <source>一个特殊文件</source>
        <translation>一个特殊文件</translation>
    </message>
    <message>
        <source>%1 不是文件、文件夹或链接，无法复制</source>
        <translation>%1 不是文件、文件夹或链接，无法复制</translation>
    </message>
    <message>
        <source>不是元素文件夹：%1</source>
        <translation>不是元素文件夹：%1</translation>
    </message>
    <message>
        <source>本次转换的库已经提交</source>
        <translation>本次转换的库已经提交</translation>
    </message>
    <message>
        <source>转换在提交库之前已取消</source>
        <translation>转换在提交库之前已取消</translation>
    </message>
    <message>
        <source>未写入：此元器件在本次转换的另一个库中失败，而一个库只与其他库一同写入</source>
        <translation>未写入：此元器件在本次转换的另一个库中失败，而一个库只与其他库一同写入</translation>
    </message>
    <message>
        <source>管理员可以删除它</source>
        <translation>管理员可以删除它</translation>
    </message>
    <message>
        <source>它属于账户“%1”：该账户或管理员可以删除它</source>
        <translation>它属于账户“%1”：该账户或管理员可以删除它</translation>
    </message>
    <message>
        <source>库“%1”（%2）被 %3 锁定，这是本账户无法读取的锁文件（%4）；未做任何更改。如果没有转换在运行，请删除该文件（%5）后重试。</source>
        <translation>库“%1”（%2）被 %3 锁定，这是本账户无法读取的锁文件（%4）；未做任何更改。如果没有转换在运行，请删除该文件（%5）后重试。</translation>
    </message>
    <message>
        <source>库“%1”（%2）被 %3 锁定，这个锁文件没有指明任何转换，且无法删除（%4）；未做任何更改。请删除该文件后重试。</source>
        <translation>库“%1”（%2）被 %3 锁定，这个锁文件没有指明任何转换，且无法删除（%4）；未做任何更改。请删除该文件后重试。</translation>
    </message>
    <message>
        <source>库“%1”（%2）正在被另一个转换写入（锁文件 %3）；未做任何更改。请在它完成后重试。</source>
        <translation>库“%1”（%2）正在被另一个转换写入（锁文件 %3）；未做任何更改。请在它完成后重试。</translation>
    </message>
    <message>
        <source>库“%1”（%2）被 %3 锁定，这是一个已结束的转换的锁文件（%4 已不再持有它），且无法删除：%5。未做任何更改。请删除该文件（%6）后重试。</source>
        <translation>库“%1”（%2）被 %3 锁定，这是一个已结束的转换的锁文件（%4 已不再持有它），且无法删除：%5。未做任何更改。请删除该文件（%6）后重试。</translation>
    </message>
    <message>
        <source>库“%1”（%2）被 %3 锁定（锁文件 %4）；未做任何更改。本机无法判断该进程是否仍在运行：如果 %5 上没有转换在运行，请删除该锁文件后重试。</source>
        <translation>库“%1”（%2）被 %3 锁定（锁文件 %4）；未做任何更改。本机无法判断该进程是否仍在运行：如果 %5 上没有转换在运行，请删除该锁文件后重试。</translation>
    </message>
    <message>
        <source>库“%1”（%2）正在被另一个转换写入（%3）；未做任何更改。请在它完成后重试。</source>
        <translation>库“%1”（%2）正在被另一个转换写入（%3）；未做任何更改。请在它完成后重试。</translation>
    </message>
    <message>
        <source>仅导出了 %2 张预览图中的 %1 张</source>
        <translation>仅导出了 %2 张预览图中的 %1 张</translation>
    </message>
    <message>
        <source>无法写入 %1 3D 模型：%2</source>
        <translation>无法写入 %1 3D 模型：%2</translation>
    </message>
    <message>
        <source>没有 3D 模型 UUID，已跳过</source>
        <translation>没有 3D 模型 UUID，已跳过</translation>
    </message>
    <message>
        <source>3D 模型 UUID 无效</source>
        <translation>3D 模型 UUID 无效</translation>
    </message>
    <message>
        <source>3D 模型的 UUID 为空</source>
        <translation>3D 模型的 UUID 为空</translation>
    </message>
    <message>
        <source>3D 模型的 UUID 格式不对</source>
        <translation>3D 模型的 UUID 格式不对</translation>
    </message>
    <message>
        <source>无法下载 3D 模型 %1（%2）：%3</source>
        <translation>无法下载 3D 模型 %1（%2）：%3</translation>
    </message>
    <message>
        <source>服务器上没有这个 3D 模型，HTTP 状态码 404</source>
        <translation>服务器上没有这个 3D 模型，HTTP 状态码 404</translation>
    </message>
    <message>
        <source>无法下载用于 WRL 导出的 OBJ 数据</source>
        <translation>无法下载用于 WRL 导出的 OBJ 数据</translation>
    </message>
    <message>
        <source>下载的 OBJ 数据没有可用的几何图形</source>
        <translation>下载的 OBJ 数据没有可用的几何图形</translation>
    </message>
    <message>
        <source>用于 WRL 导出的 OBJ 数据为空</source>
        <translation>用于 WRL 导出的 OBJ 数据为空</translation>
    </message>
    <message>
        <source>%1：已替换库中不属于任何元器件的符号 %2；原来的库在 %3 中保留三天（或直到它有三个更新的备份）</source>
        <translation>%1：已替换库中不属于任何元器件的符号 %2；原来的库在 %3 中保留三天（或直到它有三个更新的备份）</translation>
    </message>
    <message>
        <source>%1：已替换库中没有符号使用的封装 %2；原来的封装在 %3 中保留三天（或直到该库有三个更新的备份）</source>
        <translation>%1：已替换库中没有符号使用的封装 %2；原来的封装在 %3 中保留三天（或直到该库有三个更新的备份）</translation>
    </message>
    <message>
        <source>%1：已替换库中不属于任何元器件的 3D 模型 %2；原来的文件在 %3 中保留三天（或直到该库有三个更新的备份）</source>
        <translation>%1：已替换库中不属于任何元器件的 3D 模型 %2；原来的文件在 %3 中保留三天（或直到该库有三个更新的备份）</translation>
    </message>
    <message>
        <source>本次转换替换的库 %1 中文件的原有版本在 %2 中保留三天（或直到它有三个更新的备份）</source>
        <translation>本次转换替换的库 %1 中文件的原有版本在 %2 中保留三天（或直到它有三个更新的备份）</translation>
    </message>
    <message>
        <source>原来的库 %1 在 %2 中保留三天（或直到它有三个更新的备份）</source>
        <translation>原来的库 %1 在 %2 中保留三天（或直到它有三个更新的备份）</translation>
    </message>
    <message>
        <source>已替换现有的库 %1（此格式无法合并）；原来的库在 %2 中保留三天（或直到它有三个更新的备份）</source>
        <translation>已替换现有的库 %1（此格式无法合并）；原来的库在 %2 中保留三天（或直到它有三个更新的备份）</translation>
    </message>
    <message>
        <source>符号库导出失败：%1</source>
        <translation>符号库导出失败：%1</translation>
    </message>
    <message>
        <source>封装库导出失败：%1</source>
        <translation>封装库导出失败：%1</translation>
    </message>
    <message>
        <source>预加载后没有可导出的元器件</source>
        <translation>预加载后没有可导出的元器件</translation>
    </message>
    <message>
        <source>无法写入 %1 的调试数据 %2</source>
        <translation>无法写入 %1 的调试数据 %2</translation>
    </message>
    <message>
        <source>正在等待 %1 的另一个写入者放开它</source>
        <translation>正在等待 %1 的另一个写入者放开它</translation>
    </message>
    <message>
        <source>已停止等待 %1 的另一个写入者：该文件未写入</source>
        <translation>已停止等待 %1 的另一个写入者：该文件未写入</translation>
    </message>
    <message>
        <source>无法写入 %1 的调试数据 %2：另一个写入者一直持有它的锁</source>
        <translation>无法写入 %1 的调试数据 %2：另一个写入者一直持有它的锁</translation>
    </message>
    <message>
        <source>未写入 %1 的调试数据 %2：运行已停止</source>
        <translation>未写入 %1 的调试数据 %2：运行已停止</translation>
    </message>
</context>
<context>
    <name>NetworkMessages</name>
    <message>
        <source>正在等待 %2 发来元器件 %1 的数据手册</source>
        <translation>正在等待 %2 发来元器件 %1 的数据手册</translation>
    </message>
    <message>
        <source>已停止等待元器件 %1 的数据手册（来自 %2）：该数据手册未写入</source>
        <translation>已停止等待元器件 %1 的数据手册（来自 %2）：该数据手册未写入</translation>
    </message>
    <message>
        <source>正在等待 %2 发来元器件 %1 的第 %3 张预览图</source>
        <translation>正在等待 %2 发来元器件 %1 的第 %3 张预览图</translation>
    </message>
    <message>
        <source>已停止等待元器件 %1 的第 %3 张预览图（来自 %2）：该预览图未写入</source>
        <translation>已停止等待元器件 %1 的第 %3 张预览图（来自 %2）：该预览图未写入</translation>
    </message>
    <message>
        <source>正在等待 %2 发来元器件 %1 的 CAD 数据</source>
        <translation>正在等待 %2 发来元器件 %1 的 CAD 数据</translation>
    </message>
    <message>
        <source>已停止等待元器件 %1 的 CAD 数据（来自 %2）：该元器件未转换</source>
        <translation>已停止等待元器件 %1 的 CAD 数据（来自 %2）：该元器件未转换</translation>
    </message>
    <message>
        <source>正在等待 %3 发来元器件 %1 的 3D 模型（%2）</source>
        <translation>正在等待 %3 发来元器件 %1 的 3D 模型（%2）</translation>
    </message>
    <message>
        <source>已停止等待元器件 %1 的 3D 模型（%2，来自 %3）：该模型未写入</source>
        <translation>已停止等待元器件 %1 的 3D 模型（%2，来自 %3）：该模型未写入</translation>
    </message>
    <message>
        <source>没有网络管理器</source>
        <translation>没有网络管理器</translation>
    </message>
    <message>
        <source>重定向到不允许的地址：%1</source>
        <translation>重定向到不允许的地址：%1</translation>
    </message>
    <message>
        <source>回答过大：%1 字节（上限 %2）</source>
        <translation>回答过大：%1 字节（上限 %2）</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>超时</translation>
    </message>
    <message>
        <source>网络错误，无法连接到服务，请检查网络后重试：%1</source>
        <translation>网络错误，无法连接到服务，请检查网络后重试：%1</translation>
    </message>
    <message>
        <source>访问被禁止：服务器拒绝了请求，可能是在限制请求的次数，请稍后再试（%1）</source>
        <translation>访问被禁止：服务器拒绝了请求，可能是在限制请求的次数，请稍后再试（%1）</translation>
    </message>
    <message>
        <source>服务器回答 HTTP %1：%2</source>
        <translation>服务器回答 HTTP %1：%2</translation>
    </message>
    <message>
        <source>解压后的回答过大：%1 字节（上限 %2）</source>
        <translation>解压后的回答过大：%1 字节（上限 %2）</translation>
    </message>
    <message>
        <source>gzip 解压失败</source>
        <translation>gzip 解压失败</translation>
    </message>
    <message>
        <source>无法解压服务器以 %1 压缩的回答</source>
        <translation>无法解压服务器以 %1 压缩的回答</translation>
    </message>
    <message>
        <source>网络客户端已关闭：程序正在退出</source>
        <translation>网络客户端已关闭：程序正在退出</translation>
    </message>
    <message>
        <source>拒绝阻塞的请求：它在网络线程上发出，在那里永远无法完成</source>
        <translation>拒绝阻塞的请求：它在网络线程上发出，在那里永远无法完成</translation>
    </message>
    <message>
        <source>网络客户端已关闭</source>
        <translation>网络客户端已关闭</translation>
    </message>
    <message>
        <source>地址无效：%1</source>
        <translation>地址无效：%1</translation>
    </message>
    <message>
        <source>地址必须使用 https，而不是：%1</source>
        <translation>地址必须使用 https，而不是：%1</translation>
    </message>
    <message>
        <source>地址不得含有用户信息</source>
        <translation>地址不得含有用户信息</translation>
    </message>
    <message>
        <source>地址的主机“%1”不在任何已知的允许列表中</source>
        <translation>地址的主机“%1”不在任何已知的允许列表中</translation>
    </message>
    <message>
        <source>地址的主机“%1”不允许用于资源类型 %2</source>
        <translation>地址的主机“%1”不允许用于资源类型 %2</translation>
    </message>
</context>
<context>
    <name>WindowWork</name>
    <message>
        <source>正在完成被中断的转换留下的提交...</source>
        <translation>正在完成被中断的转换留下的提交...</translation>
    </message>
    <message>
        <source>正在按磁盘上限整理元件缓存...</source>
        <translation>正在按磁盘上限整理元件缓存...</translation>
    </message>
    <message>
        <source>正在将元件缓存移入回收站...</source>
        <translation>正在将元件缓存移入回收站...</translation>
    </message>
</context>
</TS>
