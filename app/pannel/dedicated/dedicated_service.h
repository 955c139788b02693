#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/dedicated/dedicated_models.h"
#include "pannel/http_service.h"

namespace pannel::dedicated {

// The Content-Language of a locale: "zh-TW" for Chinese in the traditional
// script or of Taiwan, Hong Kong or Macao, "zh-CN" for other Chinese,
// "ru-RU" for Russian and "en-US" for everything else, Japanese included.
// Codes are compared in the canonical form the platform's locale reports.
[[nodiscard]] QString contentLanguageFor(const QLocale &locale);

// The locale of the application setting ("zh", "zh_CN", "zh_Hant_TW"), or
// `system` when the setting is absent or does not convert. A two-part tag
// whose second part is a four-letter script ("zh_Hant") names the script.
[[nodiscard]] QLocale resolveLocale(const std::optional<QString> &setting, const QLocale &system);
// The setting of the process-wide configuration over the system locale,
// read anew at each call.
[[nodiscard]] QLocale currentLocale();

// The client of the panel's dedicated machine API. Every operation is one
// request under "/api/v1/user/dedicated" with exactly five headers (the
// token unchanged, JSON, "app: client", the user agent and the
// Content-Language), run inside callAuthAware, and gives the reply's "data"
// read into its record. A reply of the wrong shape fails with common::Error
// and a text for the logs. Stateless: shared by any number of callers.
class DedicatedService
{
public:
    using LocaleFunction = std::function<QLocale()>;
    using UserAgentFunction = std::function<QString()>;

    explicit DedicatedService(LocaleFunction locale = &currentLocale, UserAgentFunction userAgent = {});

    [[nodiscard]] QCoro::Task<DedicatedCatalog> offers(QString token) const;
    [[nodiscard]] QCoro::Task<QList<DedicatedMachine>> machines(QString token) const;
    // The new order's trade number.
    [[nodiscard]] QCoro::Task<QString> order(QString token, qint64 offerId, DedicatedPeriod period,
                                             QString regionId) const;
    [[nodiscard]] QCoro::Task<QString> renew(QString token, qint64 machineId, DedicatedPeriod period) const;
    [[nodiscard]] QCoro::Task<DedicatedIpChange> changeIp(QString token, qint64 machineId) const;
    // The auto-renewal state the panel reports.
    [[nodiscard]] QCoro::Task<bool> setAutoRenewal(QString token, bool enable, qint64 machineId) const;
    [[nodiscard]] QCoro::Task<DedicatedRefundQuote> refundQuote(QString token, qint64 machineId) const;
    // The refunded amount in cents.
    [[nodiscard]] QCoro::Task<qint64> refund(QString token, qint64 machineId) const;
    [[nodiscard]] QCoro::Task<DedicatedTerms> terms(QString token) const;

    // The five headers of a request, in order.
    [[nodiscard]] Headers headers(const QString &token) const;

private:
    [[nodiscard]] QCoro::Task<Json> _get(QString token, QString path) const;
    [[nodiscard]] QCoro::Task<Json> _post(QString token, QString path, Json body) const;

    HttpService _http;
    LocaleFunction _locale;
    UserAgentFunction _userAgent;
};

} // namespace pannel::dedicated
