/*
 * Decides how a browser is opened on the local SOCKS port, using only the values passed in and
 * constant tables. bypassList feeds arguments, which builds the command line of a new process,
 * while isProtected looks for each protecting flag through value. launch weighs the running
 * processes against the instance started earlier, and answers blocked whenever a running process
 * cannot be matched to it.
 */
#include "browser_policy.h"

#include <array>

using namespace Qt::StringLiterals;

namespace runner {

namespace {

constexpr std::array fixedBypassEntries = {
    "localhost", "127.0.0.1", "[::1]", "10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "fc00::/7", "fe80::/10", "*.cn",
};

// Portals and messaging, video, news, search, shopping and payment, public
// clouds, and their image and content-delivery domains.
constexpr std::array directDomains = {
    "baidu.com",     "bdstatic.com",  "bdimg.com",     "qq.com",        "gtimg.com",       "qpic.cn",
    "wechat.com",    "weibo.com",     "sinaimg.cn",    "sina.com.cn",   "163.com",         "126.net",
    "sohu.com",      "taobao.com",    "tmall.com",     "alicdn.com",    "alipay.com",      "aliyun.com",
    "jd.com",        "360buyimg.com", "bilibili.com",  "hdslb.com",     "douyin.com",      "douyinpic.com",
    "bytedance.com", "toutiao.com",   "pstatp.com",    "iqiyi.com",     "qiyipic.com",     "youku.com",
    "ykimg.com",     "kuaishou.com",  "zhihu.com",     "zhimg.com",     "xiaohongshu.com", "xhscdn.com",
    "meituan.com",   "dianping.com",  "pinduoduo.com", "yangkeduo.com", "ctrip.com",       "huaweicloud.com",
    "myqcloud.com",  "ksyun.com",     "csdn.net",      "douban.com",    "doubanio.com",    "amap.com",
    "ifeng.com",     "xinhuanet.com", "people.com.cn",
};
// The 9 fixed entries and 51 domains written twice make 9 + 2 * 51 = 111. Adding or dropping one
// domain moves this total by 2, and the build stops until it is changed to match.
static_assert(fixedBypassEntries.size() + 2 * directDomains.size() == 111);

const std::array protectingFlags = {
    u"--profile-directory"_s, u"--remote-debugging-port"_s, u"--remote-debugging-pipe"_s,
    u"--headless"_s,          u"--enable-automation"_s,
};

} // namespace

QString rawValue(ProxyBrowserKind kind)
{
    return kind == ProxyBrowserKind::chrome ? u"chrome"_s : u"edge"_s;
}

std::optional<ProxyBrowserKind> proxyBrowserKind(const QString &raw)
{
    // Comparing through rawValue keeps both directions in step. A new kind must be added to this
    // list and given its own case in rawValue, whose fallback is the text of edge.
    for (const ProxyBrowserKind kind : {ProxyBrowserKind::chrome, ProxyBrowserKind::edge}) {
        if (raw == rawValue(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

QString displayName(ProxyBrowserKind kind)
{
    return kind == ProxyBrowserKind::chrome ? u"Google Chrome"_s : u"Microsoft Edge"_s;
}

namespace ProxyBrowserPolicy {

QString bypassList()
{
    QStringList entries;
    for (const char *entry : fixedBypassEntries) {
        entries.append(QLatin1StringView(entry));
    }
    for (const char *domain : directDomains) {
        // A pattern starting with *. covers subdomains but not the bare domain, so both go in:
        // baidu.com gives baidu.com;*.baidu.com.
        entries.append(QLatin1StringView(domain));
        entries.append(u"*."_s + QLatin1StringView(domain));
    }
    return entries.join(u';');
}

QStringList arguments(int port)
{
    return {
        u"--proxy-server=socks5://127.0.0.1:"_s + QString::number(port),
        u"--proxy-bypass-list="_s + bypassList(),
        u"--no-default-browser-check"_s,
        u"--disable-quic"_s,
        u"--new-window"_s,
    };
}

std::optional<QString> value(const QString &flag, const QStringList &arguments)
{
    // With the equals sign in the prefix, --headless=new counts as --headless, while a longer flag
    // name that merely begins the same way does not.
    const QString withEquals = flag + u'=';
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == flag) {
            return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        }
        if (argument.startsWith(withEquals)) {
            return argument.mid(withEquals.size());
        }
    }
    return std::nullopt;
}

bool isProtected(const QStringList &arguments)
{
    for (const QString &flag : protectingFlags) {
        // Tests whether the optional is set, not its text: a bare flag at the end gives an empty
        // string and still protects.
        if (value(flag, arguments)) {
            return true;
        }
    }
    return false;
}

ProxyBrowserLaunchDecision launch(const QList<ProxyBrowserRoot> &roots, const std::optional<ProxyBrowserOwned> &owned,
                                  int port)
{
    // Unknown arguments block before anything else is weighed, even if the pid is that of the
    // owned instance.
    for (const ProxyBrowserRoot &root : roots) {
        if (!root.argumentsKnown) {
            return ProxyBrowserLaunchDecision::blocked;
        }
    }
    if (roots.isEmpty()) {
        return ProxyBrowserLaunchDecision::startNew;
    }
    if (roots.size() > 1) {
        return ProxyBrowserLaunchDecision::blocked;
    }
    // Pid and start time must both match, so a reused pid is not taken for the owned browser. The
    // port must match too: an instance started for 1080 is blocked when 1081 is asked for, as its
    // proxy argument was fixed at start.
    const ProxyBrowserRoot &root = roots.front();
    const bool ownInstance = owned && !root.protectedProfile && root.pid == owned->pid && root.created == owned->created
                             && owned->port == port;
    return ownInstance ? ProxyBrowserLaunchDecision::reuseOwned : ProxyBrowserLaunchDecision::blocked;
}

} // namespace ProxyBrowserPolicy

} // namespace runner
