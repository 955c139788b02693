#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include "common/api_exception.h"
#include "common/future_ext.h"
#include "common/process_instance.h"
#include "common/run_identity.h"
#include "pannel/panel_json.h"
#include "pannel/pannel_constants.h"
#include "qel_export.h"

class QNetworkAccessManager;
class QUrl;

namespace pannel {

// Header names and values, sent unchanged and in order.
using Headers = QList<std::pair<QByteArray, QByteArray>>;

// The addresses discovery works from: the run's, else the built-in ones.
struct PanelSettings
{
    QString primaryOrigin = common::runIdentity().panelPrimaryOrigin.value_or(origins::primary);
    QString fallbackOrigin = common::runIdentity().panelFallbackOrigin.value_or(origins::fallback);
    QString endpointListUrl = common::runIdentity().panelEndpointListUrl.value_or(origins::endpointList);
};

// The panel origin of the process: "scheme://host[:port]" without a path.
// It starts as the primary origin and is set once, when discovery ends, to
// the discovered or the fallback origin. It lives in memory only. Start-up
// installs one; a test installs a fresh one to run discovery again.
class QEL_EXPORT PanelOrigin : public common::ProcessInstance<PanelOrigin>
{
public:
    explicit PanelOrigin(PanelSettings settings = {});

    [[nodiscard]] const PanelSettings &settings() const { return _state->settings; }
    [[nodiscard]] const QString &baseUrl() const { return _state->baseUrl; }
    // Discovery has started / has ended.
    [[nodiscard]] bool isStarted() const { return _state->started; }
    [[nodiscard]] bool isInitialized() const { return _state->done.isCompleted(); }

    // Nothing installed: the process ends naming the panel origin.
    [[nodiscard]] static PanelOrigin &fallbackInstance();

private:
    friend class HttpService;

    struct State
    {
        PanelSettings settings;
        QString baseUrl;
        bool started = false;
        common::Completer<common::Unit> done;
    };

    // Shared with a discovery in flight, which may outlive an uninstalled origin.
    std::shared_ptr<State> _state;
};

// The built-in primary and fallback origins of the installed panel origin,
// which always go direct (AppControllerOptions::builtInPanelAddresses;
// start-up registers their hosts before the first request).
[[nodiscard]] QStringList builtInPanelAddresses();

// A client for the panel whose replies are read whole, on the process-wide
// proxy decision and trusted roots; deleted once the last holder lets go
// (and never inside one of its own signals).
[[nodiscard]] std::shared_ptr<QNetworkAccessManager> createPanelHttpClient();

// The one HTTP client of the account panel. Every account, store, dedicated
// and support client holds its own HttpService; all of them share the
// process-wide origin and its discovery. A request waits for discovery,
// sends JSON with the caller's headers only (no user agent of the
// application's, no cookies, no retry) and gives the reply's JSON object,
// the envelope, unchanged.
//
// A request fails with a common::NetworkException (time-out after 20 s,
// network error), a common::ApiException (any status other than 200), a
// common::FormatException (an address or a body that does not parse) or a
// TypeError (a 200 body that is JSON but not an object). Nothing is logged.
class HttpService
{
public:
    HttpService();

    // Starts discovery at the first call; every call gives the same
    // completion. Never fails.
    [[nodiscard]] static QCoro::Task<void> initialize();
    // The current origin; the primary one until discovery ends.
    [[nodiscard]] static QString baseUrl();

    // `path` begins with "/" and may carry a query.
    [[nodiscard]] QCoro::Task<Json> getRequest(QString path, Headers headers = {}) const;
    [[nodiscard]] QCoro::Task<Json> postRequest(QString path, Json body, Headers headers = {}) const;

private:
    static QCoro::Task<void> _runInitialize(std::shared_ptr<PanelOrigin::State> state);
    static QCoro::Task<Json> _send(std::shared_ptr<QNetworkAccessManager> client, QByteArray method, QString path,
                                   QByteArray body, Headers headers);

    std::shared_ptr<QNetworkAccessManager> _client;
};

// Whether the client may open `url` beside the panel (a payment page, an
// attachment's storage): a valid https address with a host, or an http one
// while the panel itself is reached over http.
[[nodiscard]] bool isWebAddressBesidePanel(const QUrl &url);

// The failure of a reply with a status other than 200: its status and the
// first of "message", "error" and "msg" of a JSON object body whose value is
// not null, when that value is a text that is not empty.
[[nodiscard]] common::ApiException apiExceptionFromResponse(int statusCode, const QByteArray &body);

// The JSON of a 200 reply's body: read as UTF-8 unless the content type
// names another character set. Raises common::FormatException when it is not
// JSON and TypeError when it is not an object.
[[nodiscard]] Json decodeReplyObject(const QByteArray &body, const std::optional<QByteArray> &contentType);

} // namespace pannel
