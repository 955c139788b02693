// libFuzzer target: the update check's decision and the updater's
// preferences file. The body is, as it is, the preferences file
// (updater_prefs.json) the store loads; read as JSON, it is the update
// server's answer ("update", "fallback_url"), the stored preferences under
// "prefs" and the check's inputs ("current_build", "manual",
// "dismissed_build", "now_ms"). The decision follows its rules (nothing
// newer is up to date; a manual or mandatory one is available; only an
// available one is mandatory); preferences written and read back are
// equal, and a file once loaded and saved loads the same every time.
#include <cstddef>
#include <cstdint>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "updater/update_coordinator.h"
#include "updater/update_models.h"
#include "updater/updater_prefs.h"

namespace {

using updater::UpdateDecisionKind;

void check(bool promise)
{
    if (!promise) {
        __builtin_trap();
    }
}

qint64 number(const nlohmann::json &body, const char *key, qint64 fallback)
{
    return updater::readUpdateInt(body.is_object() && body.contains(key) ? body[key] : nlohmann::json())
        .value_or(fallback);
}

void decide(const nlohmann::json &body)
{
    const updater::UpdateCheckResponse response = updater::UpdateCheckResponse::parse(body);
    const updater::UpdaterPrefs prefs =
        updater::UpdaterPrefs::fromJson(body.is_object() && body.contains("prefs") ? body["prefs"] : body);
    check(!prefs.deviceId.isEmpty());
    check(updater::UpdaterPrefs::fromJson(nlohmann::json::parse(prefs.toJson().dump())) == prefs);
    const updater::DecisionInputs inputs{
        .currentBuild = number(body, "current_build", 100),
        .manual =
            body.is_object() && body.contains("manual") && body["manual"].is_boolean() && body["manual"].get<bool>(),
        .sessionDismissedBuild = number(body, "dismissed_build", 0),
        .nowMs = number(body, "now_ms", 1'767'225'600'000),
    };
    const updater::UpdateDecision decision = updater::decideUpdate(response, prefs, inputs);
    check(decision.fallbackUrl == response.fallbackUrl);
    if (!response.update || response.update->build <= inputs.currentBuild) {
        check(decision.kind == UpdateDecisionKind::upToDate && !decision.mandatory);
        return;
    }
    check(decision.update == response.update && decision.kind != UpdateDecisionKind::upToDate
          && decision.kind != UpdateDecisionKind::error);
    check(!decision.mandatory || decision.kind == UpdateDecisionKind::available);
    check(!inputs.manual || decision.kind == UpdateDecisionKind::available);
    const int bucket = updater::rolloutBucket(prefs.deviceId, response.update->releaseId);
    check(bucket >= 0 && bucket < 100);
}

void loadFile(const QByteArray &bytes)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("updater_prefs.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        return;
    }
    file.close();
    const updater::UpdaterPrefsStore store(path);
    const updater::UpdaterPrefs saved = store.update([](const updater::UpdaterPrefs &prefs) { return prefs; });
    check(!saved.deviceId.isEmpty());
    check(store.load() == saved && store.load() == saved);
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *begin = reinterpret_cast<const char *>(data);
    loadFile(QByteArray(begin, static_cast<qsizetype>(size)));
    const nlohmann::json body = nlohmann::json::parse(begin, begin + size, nullptr, false);
    if (!body.is_discarded()) {
        decide(body);
    }
    return 0;
}
