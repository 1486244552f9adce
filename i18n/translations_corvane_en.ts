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
</TS>
