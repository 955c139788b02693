/*
 * Turns the dedicated machine operations into HTTP requests and their replies into checked values.
 * An operation prepares its path or body and passes a callable to callAuthAware; inside it
 * readData() awaits the envelope and gives its "data" to a reader that throws when the shape is
 * wrong. The locale and user agent are asked for whenever headers are built, so a change applies
 * from the next request. The callables capture `this`, so the service must outlive the tasks it
 * returns.
 */
#include "dedicated_service.h"

#include <cmath>

#include <QtCore/QUrl>

#include "common/auth_response_handler.h"
#include "common/utils.h"
#include "core/global_state.h"
#include "pannel/dedicated/dedicated_constants.h"
#include "pannel/pannel_constants.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

namespace {

const Json &dataOfEnvelope(const Json &envelope)
{
    // The result refers into the envelope and is good only as long as that lives.
    return field(envelope, "data");
}

// `data` as an object; otherwise the failure naming the reply.
const Json &requireMap(const Json &data, const QString &word)
{
    // `word` names the operation in the error, so a log shows which reply had the wrong shape.
    if (!data.is_object()) {
        throw common::Error(texts::unexpectedPrefix + word + texts::unexpectedSuffix);
    }
    return data;
}

QString requireTradeNo(const Json &data)
{
    // Strictly a non-empty string: "123" passes, while the number 123 and "" are refused.
    if (!data.is_string() || data.get<std::string>().empty()) {
        throw common::Error(texts::noTradeNo);
    }
    return QString::fromStdString(data.get<std::string>());
}

template<typename T, typename Read>
QCoro::Task<T> readData(QCoro::Task<Json> request, Read readFunction)
{
    // The envelope stays in this frame while the reader runs, since the reader gets a reference
    // into it. Readers must therefore return values of their own.
    const Json envelope = co_await std::move(request);
    co_return readFunction(dataOfEnvelope(envelope));
}

} // namespace

QString contentLanguageFor(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Chinese: {
        const QLocale::Territory territory = locale.territory();
        // Either sign is enough: the traditional script without a territory gives zh-TW, and so
        // does Hong Kong whatever the script.
        if (locale.script() == QLocale::TraditionalHanScript || territory == QLocale::Taiwan
            || territory == QLocale::HongKong || territory == QLocale::Macao) {
            return u"zh-TW"_s;
        }
        return u"zh-CN"_s;
    }
    case QLocale::Russian:
        return u"ru-RU"_s;
    default:
        return u"en-US"_s;
    }
}

QLocale resolveLocale(const std::optional<QString> &setting, const QLocale &system)
{
    std::optional<common::LocaleCode> code = common::Utils::getLocaleForString(setting);
    if (!code) {
        return system;
    }
    // A country code has two letters or three digits, so four characters there are a script.
    // "zh_Hant" arrives with Hant as the country; it is moved to the script and the country is
    // left empty.
    if (code->scriptCode.isEmpty() && code->countryCode.size() == 4) {
        code->scriptCode = std::exchange(code->countryCode, QString());
    }
    const QLocale locale = code->toLocale();
    // Qt answers an unknown language with the C locale, which would otherwise end up as English
    // instead of the system's language.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) {
        return system;
    }
    return locale;
}

QLocale currentLocale()
{
    return resolveLocale(core::globalState().config().appSetting().locale(), QLocale::system());
}

// An empty function selects the default for that argument, so _locale and _userAgent can be called
// without a check.
DedicatedService::DedicatedService(LocaleFunction locale, UserAgentFunction userAgent)
    : _locale(locale ? std::move(locale) : LocaleFunction(&currentLocale)),
      _userAgent(userAgent ? std::move(userAgent) : UserAgentFunction([] { return core::globalState().ua(); }))
{ }

Headers DedicatedService::headers(const QString &token) const
{
    return {{pannel::headers::authorization, token.toUtf8()},
            {pannel::headers::contentType, pannel::headers::jsonContentType},
            {pannel::headers::app, pannel::headers::appClient},
            {QByteArrayLiteral("User-Agent"), _userAgent().toUtf8()},
            {QByteArrayLiteral("Content-Language"), contentLanguageFor(_locale()).toUtf8()}};
}

QCoro::Task<Json> DedicatedService::_get(QString token, QString path) const
{
    return _http.getRequest(paths::base + path, headers(token));
}

QCoro::Task<Json> DedicatedService::_post(QString token, QString path, Json body) const
{
    return _http.postRequest(paths::base + path, std::move(body), headers(token));
}

QCoro::Task<DedicatedCatalog> DedicatedService::offers(QString token) const
{
    // The request is created inside the callable, so that callAuthAware covers its start as well
    // as its reply.
    return common::callAuthAware([this, token] {
        return readData<DedicatedCatalog>(_get(token, paths::offers), [](const Json &data) {
            return DedicatedCatalog::fromJson(requireMap(data, u"offers"_s));
        });
    });
}

QCoro::Task<QList<DedicatedMachine>> DedicatedService::machines(QString token) const
{
    return common::callAuthAware([this, token] {
        return readData<QList<DedicatedMachine>>(_get(token, paths::machines), [](const Json &data) {
            if (!data.is_array()) {
                throw common::Error(texts::unexpectedMachineList);
            }
            QList<DedicatedMachine> list;
            for (const Json &element : data) {
                // Elements that are not objects are skipped without failing the list: an object, a
                // null and an object give two machines. An empty array gives an empty list.
                if (element.is_object()) {
                    list.append(DedicatedMachine::fromJson(element));
                }
            }
            return list;
        });
    });
}

QCoro::Task<QString> DedicatedService::order(QString token, qint64 offerId, DedicatedPeriod period,
                                             QString regionId) const
{
    Json body = Json::object();
    body["offer_id"] = offerId;
    body["period"] = periodKey(period).toStdString();
    body["region"] = regionId.toStdString();
    // Sent as true unconditionally, so the caller must have obtained the agreement before calling.
    body["agree_terms"] = true;
    // The body is captured by value and copied into _post(), so running the callable again would
    // send the same content.
    return common::callAuthAware(
        [this, token, body] { return readData<QString>(_post(token, paths::order, body), &requireTradeNo); });
}

QCoro::Task<QString> DedicatedService::renew(QString token, qint64 machineId, DedicatedPeriod period) const
{
    // The request names the machine and the period but no price; the amount the renew sheet
    // reports comes from its own list.
    Json body = Json::object();
    body["machine_id"] = machineId;
    body["period"] = periodKey(period).toStdString();
    body["agree_terms"] = true;
    return common::callAuthAware(
        [this, token, body] { return readData<QString>(_post(token, paths::renew, body), &requireTradeNo); });
}

QCoro::Task<DedicatedIpChange> DedicatedService::changeIp(QString token, qint64 machineId) const
{
    Json body = Json::object();
    body["machine_id"] = machineId;
    return common::callAuthAware([this, token, body] {
        return readData<DedicatedIpChange>(_post(token, paths::changeIp, body), [](const Json &data) {
            return DedicatedIpChange::fromJson(requireMap(data, u"change-ip"_s));
        });
    });
}

QCoro::Task<bool> DedicatedService::setAutoRenewal(QString token, bool enable, qint64 machineId) const
{
    Json body = Json::object();
    body["machine_id"] = machineId;
    body["enable"] = enable;
    return common::callAuthAware([this, token, body] {
        return readData<bool>(_post(token, paths::autoRenewal, body), [](const Json &data) {
            // The state may come as a boolean or as a number, where 0 is off and anything else on.
            // A string or a missing value throws, so the caller never gets a guessed state.
            const Json &state = field(requireMap(data, u"auto-renewal"_s), "auto_renewal");
            if (state.is_boolean()) {
                return state.get<bool>();
            }
            if (state.is_number()) {
                return state.get<double>() != 0;
            }
            throw common::Error(texts::noAutoRenewal);
        });
    });
}

QCoro::Task<DedicatedRefundQuote> DedicatedService::refundQuote(QString token, qint64 machineId) const
{
    return common::callAuthAware([this, token, machineId] {
        // The machine id forms the end of the path, as a GET request here has no body.
        return readData<DedicatedRefundQuote>(_get(token, paths::refundQuote + QString::number(machineId)),
                                              [](const Json &data) {
            return DedicatedRefundQuote::fromJson(requireMap(data, u"refund quote"_s));
        });
    });
}

QCoro::Task<qint64> DedicatedService::refund(QString token, qint64 machineId) const
{
    Json body = Json::object();
    body["machine_id"] = machineId;
    return common::callAuthAware([this, token, body] {
        return readData<qint64>(_post(token, paths::refund, body), [](const Json &data) -> qint64 {
            const Json &amount = field(requireMap(data, u"refund"_s), "refunded");
            if (amount.is_number_integer()) {
                return amount.get<qint64>();
            }
            // A fraction is cut toward zero, so 1999.7 gives 1999. The finiteness check comes
            // first because converting an infinity or NaN to an integer is undefined in C++.
            if (amount.is_number() && std::isfinite(amount.get<double>())) {
                return static_cast<qint64>(std::trunc(amount.get<double>()));
            }
            if (amount.is_string()) {
                bool ok = false;
                // Text must be a whole decimal number once trimmed: " 1200 " gives 1200, while
                // "12.5" or an empty string falls through to the error.
                const qint64 parsed = QString::fromStdString(amount.get<std::string>()).trimmed().toLongLong(&ok, 10);
                if (ok) {
                    return parsed;
                }
            }
            throw common::Error(texts::noRefunded);
        });
    });
}

QCoro::Task<DedicatedTerms> DedicatedService::terms(QString token) const
{
    // The language is part of the path here, hence the encoding; codes such as "zh-TW" contain
    // nothing that needs escaping and pass unchanged.
    const QString language = QString::fromLatin1(QUrl::toPercentEncoding(contentLanguageFor(_locale())));
    return common::callAuthAware([this, token, language] {
        return readData<DedicatedTerms>(_get(token, paths::terms + language), [](const Json &data) {
            return DedicatedTerms::fromJson(requireMap(data, u"terms"_s));
        });
    });
}

} // namespace pannel::dedicated
