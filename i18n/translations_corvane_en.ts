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
