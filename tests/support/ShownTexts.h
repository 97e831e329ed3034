#pragma once
#include "core/Text.h"

// What the program shows, as the tests expect to see it: the fixed list entries, the boxes' texts and
// captions. Narrow literals are GBK, as the program's own.
namespace shown {

inline const Text current = "当前";
inline const Text preset = "广告屏蔽+谷歌加速";
inline const Text keptSystemHosts = "保存前的系统hosts"; // the profile a save to the system keeps

inline const Text saveDone = "保存完成";
inline const Text doneCaption = "完成";
inline const Text saveFailed = "保存失败";
inline const Text errorCaption = "错误";
inline const Text importDone = "导入成功 重启本程序生效!";
inline const Text importFailed = "导入失败 请手动在本软件目录下创建 diy 为名的文件夹";
inline const Text createFailed = "新建失败";
inline const Text cannotRead = "无法读取文件：";
inline const Text notAllowed = "不允许的名称";
inline const Text deleteFailed = "删除失败!";
inline const Text appendQuestion = "追加到编辑框尾部么??";
inline const Text toUtf8Question = "原编码无法保存部分字符，改用UTF-8编码保存么?";
inline const Text namePrompt = "请输入名称", nameCaption = "hosts名"; // 新建
inline const Text importNamePrompt = "请输入导入名", importNameCaption = "导入名";
inline const Text replaceLocked = "勾选\"可以人工修改\"后才能替换";
inline const Text linePrompt = "请输入行号", lineCaption = "转到行";
inline const Text badLineNumber = "行号无效";
inline const Text loadingPrefix = "正在载入 "; // the editor's caption while a long text goes in

inline Text notFound(const Text& what) {
    return "找不到\"" + what + "\"";
}

inline Text deleteQuestion(const Text& name) {
    return "您确定要删除\"" + name + "\"吗?";
}

} // namespace shown
