<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
        <translation type="unfinished"></translation>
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
</context>
<context>
    <name>CadResponseParser</name>
    <message>
        <source>元器件不存在（404）</source>
        <translation>Component not found (404)</translation>
    </message>
</context>
<context>
    <name>ComponentService</name>
    <message>
        <source>获取超时（批量任务 %1 秒内未完成）</source>
        <translation>Timed out (the batch did not finish within %1 s)</translation>
    </message>
    <message>
        <source>已有批量获取正在进行，本次批量请求未执行</source>
        <translation>Another batch fetch is in progress; this batch was not run</translation>
    </message>
</context>
</TS>
