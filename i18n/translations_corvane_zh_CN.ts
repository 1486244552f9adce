<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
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
        <source>缓存目录切换失败，请检查日志获取详细原因。</source>
        <translation>缓存目录切换失败，请检查日志获取详细原因。</translation>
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
        <source>BOM 表中没有找到有效的元器件编号</source>
        <translation>BOM 表中没有找到有效的元器件编号</translation>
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
        <source>输入文件路径（BOM 表或元器件列表文件）</source>
        <translation>输入文件路径（BOM 表或元器件列表文件）</translation>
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
        <source>LCSC 元器件编号</source>
        <translation>LCSC 元器件编号</translation>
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
</context>
<context>
    <name>ComponentService</name>
    <message>
        <source>获取超时（批量任务 %1 秒内未完成）</source>
        <translation>获取超时（批量任务 %1 秒内未完成）</translation>
    </message>
    <message>
        <source>已有批量获取正在进行，本次批量请求未执行</source>
        <translation>已有批量获取正在进行，本次批量请求未执行</translation>
    </message>
</context>
<context>
    <name>main</name>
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
        <source>错误: 此版本尚无图形界面，请使用 convert 子命令（见 --help）</source>
        <translation>错误: 此版本尚无图形界面，请使用 convert 子命令（见 --help）</translation>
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
    <name>MainWindow</name>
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
</context>
</TS>
