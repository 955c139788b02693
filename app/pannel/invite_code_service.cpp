/*
 * Turns the panel's invite data into typed records and back, and makes the requests that list and
 * create codes. Reading runs from the outside in: the whole is checked to be an object, then the
 * entries of "codes" and the "stat" list are read in turn. The first bad value throws, so a
 * half-filled record does not reach the caller. Requesting and reading are separate steps: the
 * fetch hands back the raw envelope, and decoding it is left to the caller.
 */
#include "invite_code_service.h"

#include <cmath>

#include "common/auth_response_handler.h"
#include "pannel/pannel_constants.h"
#include "pannel/user_service.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// A value that must be there and be a JSON integer.
qint64 requireInt(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    // Null is reported as missing before readInt looks at the type, so the two failures read
    // differently.
    if (value.is_null()) {
        throw TypeError(u"missing "_s + QString::fromUtf8(key.data(), qsizetype(key.size())));
    }
    return readInt(value, key);
}

QString requireText(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    if (!value.is_string()) {
        throw TypeError(u"missing or ill-typed "_s + QString::fromUtf8(key.data(), qsizetype(key.size())));
    }
    return readText(value, key);
}

const Json &requireObject(const Json &json, const char *what)
{
    if (!json.is_object()) {
        throw TypeError(u"not an object: "_s + QString::fromUtf8(what));
    }
    return json;
}

// True once the request has been answered; the reply is not read.
QCoro::Task<bool> answered(QCoro::Task<Json> request)
{
    // A failed request throws through this await; false is not a result.
    co_await std::move(request);
    co_return true;
}

} // namespace

qint64 parseIntCompat(const Json &value)
{
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
    }
    if (value.is_number_float()) {
        // Cuts before the range test: 2.9 gives 2 and -2.9 gives -2.
        const double number = std::trunc(value.get<double>());
        // Converting a double that qint64 cannot hold is undefined, so NaN, the infinities and
        // magnitudes from 9.2e18 up become 0 instead.
        return std::isfinite(number) && std::abs(number) < 9.2e18 ? qint64(number) : 0;
    }
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).toLower();
        if (text == u"true"_s || text == u"yes"_s) {
            return 1;
        }
        if (text == u"false"_s || text == u"no"_s) {
            return 0;
        }
        bool ok = false;
        // The whole text has to be a decimal integer: "12" gives 12, while "1.5", "" and a number
        // too large for qint64 give 0.
        const qint64 number = text.toLongLong(&ok, 10);
        return ok ? number : 0;
    }
    return 0;
}

InviteCode InviteCode::fromJson(const Json &json)
{
    requireObject(json, "invite code");
    return {.userId = requireInt(json, "user_id"),
            .code = requireText(json, "code"),
            .pv = requireInt(json, "pv"),
            .status = parseIntCompat(field(json, "status")),
            .createdAt = requireInt(json, "created_at"),
            .updatedAt = requireInt(json, "updated_at")};
}

Json InviteCode::toJson() const
{
    return Json{{"user_id", userId}, {"code", code.toStdString()}, {"pv", pv},
                {"status", status},  {"created_at", createdAt},    {"updated_at", updatedAt}};
}

InviteStat InviteStat::fromJson(const Json &json)
{
    // The size has to be known before the loop indexes the list; entries after the fifth are
    // ignored.
    if (!json.is_array() || json.size() < 5) {
        throw TypeError(u"stat is not a list of five integers"_s);
    }
    qint64 values[5] = {};
    for (std::size_t index = 0; index < 5; ++index) {
        if (!json[index].is_number_integer()) {
            throw TypeError(u"stat holds a value that is not an integer"_s);
        }
        values[index] = readInt(json[index], "stat");
    }
    // Position decides the field: [3, 1200, 400, 10, 800] gives invitedCount 3, totalCommission
    // 1200, pendingCommission 400, commissionRate 10 and commissionBalance 800.
    return {values[0], values[1], values[2], values[3], values[4]};
}

Json InviteStat::toJson() const
{
    return Json{{"invitedCount", invitedCount},
                {"totalCommission", totalCommission},
                {"pendingCommission", pendingCommission},
                {"commissionRate", commissionRate},
                {"commissionBalance", commissionBalance}};
}

Json InviteStat::toList() const
{
    // Keep this order equal to the one fromJson reads, or a written list comes back with its
    // figures swapped.
    return Json::array({invitedCount, totalCommission, pendingCommission, commissionRate, commissionBalance});
}

InviteCodesData InviteCodesData::fromJson(const Json &json)
{
    requireObject(json, "invite data");
    const Json &codes = field(json, "codes");
    if (!codes.is_array()) {
        throw TypeError(u"codes is not a list"_s);
    }
    InviteCodesData data;
    for (const Json &code : codes) {
        data.codes.append(InviteCode::fromJson(code));
    }
    data.stat = InviteStat::fromJson(field(json, "stat"));
    return data;
}

Json InviteCodesData::toJson() const
{
    Json list = Json::array();
    for (const InviteCode &code : codes) {
        list.push_back(code.toJson());
    }
    // The figures go out as a list because InviteStat::fromJson refuses the object form.
    return Json{{"codes", std::move(list)}, {"stat", stat.toList()}};
}

QString InviteCodeService::getInviteLink(const QString &code)
{
    return site::website + u"/#/register?code="_s + code;
}

QCoro::Task<bool> InviteCodeService::generateInviteCode(QString authorization) const
{
    // Client and token are captured by value, so the request does not reach back through this
    // service.
    return common::callAuthAware([http = _http, authorization] {
        return answered(http.getRequest(paths::inviteSave, authorizationHeaders(authorization)));
    });
}

QCoro::Task<Json> InviteCodeService::fetchInviteCodes(QString authorization) const
{
    return common::callAuthAware([http = _http, authorization] {
        return http.getRequest(paths::inviteFetch, authorizationHeaders(authorization));
    });
}

} // namespace pannel
