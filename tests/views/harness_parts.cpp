/*
 * Supplies the harness's profile text and update checks that are answered from a shared script.
 * The checks keep the script's pointer and read it at each fetch, so a test can change the body or
 * the failure flag between two checks without building them again.
 */
#include "harness_parts.h"

namespace views_testing {

const QByteArray profileYaml = R"(proxies:
  - name: "a"
    type: "socks5"
    server: "127.0.0.1"
    port: 1
  - name: "b"
    type: "socks5"
    server: "127.0.0.1"
    port: 2
proxy-groups:
  - name: "Proxy"
    type: "select"
    hidden: true
    proxies:
      - "a"
      - "b"
rules:
  - "MATCH,Proxy"
dns:
  enable: true
  listen: "127.0.0.1:5300"
  nameserver:
    - "10.0.0.53"
)";

namespace {

// The pointer is taken by value, so the coroutine holds its own share of the script.
QCoro::Task<updater::UpdateFetchResult> answerFrom(std::shared_ptr<UpdateScript> script)
{
    if (script->fails) {
        co_return updater::UpdateFetchResult{500, nlohmann::json(), QString()};
    }
    co_return updater::UpdateFetchResult{200, script->body, QString()};
}

} // namespace

// Update checks on the scripted update API for the running build 100.
updater::AppUpdateChecks::Making scriptedChecks(std::shared_ptr<UpdateScript> script)
{
    return updater::AppUpdateChecks::Making{
        .target =
            [] {
        return std::optional<updater::UpdateTarget>(updater::UpdateTarget{u"linux"_s, u"x64"_s});
        },
        .fetch = [script](updater::UpdateFetchArgs) { return answerFrom(script); },
        .build = [] { return qint64(100); },
        };
}

} // namespace views_testing
