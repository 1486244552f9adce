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
</context>
</TS>
