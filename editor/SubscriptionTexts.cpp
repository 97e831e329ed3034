#include "editor/SubscriptionTexts.h"

#include "core/TextEncoding.h"

#include <string>

namespace SubscriptionTexts {
namespace {
Text ansi(const WideText& text) {
    const Bytes bytes = encodeText(text, TextEncoding::Ansi).bytes;
    return Text(bytes.begin(), bytes.end());
}
} // namespace

Text failure(const ListDownload::Result& result) {
    switch (result.outcome) {
    case ListDownload::Outcome::Downloaded:
        break;
    case ListDownload::Outcome::NotAllowed:
        return "只能从https地址下载列表";
    case ListDownload::Outcome::HttpError:
        return "下载失败：服务器返回 " + std::to_string(result.status);
    case ListDownload::Outcome::TimedOut:
        return "下载失败：30秒没有收到数据";
    case ListDownload::Outcome::TooLarge:
        return "列表超过64MB，已拒绝";
    case ListDownload::Outcome::Unreachable:
        return "下载失败，请检查网络和地址";
    }
    return Text();
}

Text entryText(const HostsList::Entry& entry) {
    return ansi(entry.address + L" " + entry.name);
}

Text summary(const Text& name, const HostsList::Change& change, std::size_t shown) {
    Text text = "\"" + name + "\"的新列表：增加 " + std::to_string(change.added) + " 行，删除 " +
                std::to_string(change.removed) + " 行";
    if (change.redirects.empty()) {
        text += "\r\n没有把域名指向其他地址的条目";
    } else {
        text += "\r\n以下条目把域名指向其他地址：";
        for (std::size_t i = 0; i < change.redirects.size() && i < shown; ++i)
            text += "\r\n" + entryText(change.redirects[i]);
        if (change.redirects.size() > shown)
            text += "\r\n另有 " + std::to_string(change.redirects.size() - shown) + " 条";
    }
    return text + "\r\n\r\n确定替换吗?";
}

} // namespace SubscriptionTexts
