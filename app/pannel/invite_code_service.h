#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "pannel/http_service.h"
#include "pannel/panel_json.h"

// The referral programme: the account's invite codes and its figures, and
// the panel calls that list and make them. The records read strictly: a
// missing or ill-typed value fails the whole read with a TypeError.

namespace pannel {

// The lenient integer of an invite code's "status": true 1, false 0; a
// number cut toward zero; a text "true"/"yes" 1, "false"/"no" 0 (any
// letter case), else its decimal integer or 0; anything else 0.
[[nodiscard]] qint64 parseIntCompat(const Json &value);

struct InviteCode
{
    qint64 userId = 0;
    QString code;
    qint64 pv = 0;
    qint64 status = 0;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;

    bool operator==(const InviteCode &) const = default;

    [[nodiscard]] static InviteCode fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
};

// The figures, read by position from a list of at least five integers.
struct InviteStat
{
    qint64 invitedCount = 0;
    // Cents.
    qint64 totalCommission = 0;
    qint64 pendingCommission = 0;
    qint64 commissionRate = 0;
    qint64 commissionBalance = 0;

    bool operator==(const InviteStat &) const = default;

    [[nodiscard]] static InviteStat fromJson(const Json &json);
    // The object form, keyed by field name.
    [[nodiscard]] Json toJson() const;
    // The list form the panel and the cache use.
    [[nodiscard]] Json toList() const;
};

struct InviteCodesData
{
    QList<InviteCode> codes;
    InviteStat stat;

    bool operator==(const InviteCodesData &) const = default;

    [[nodiscard]] static InviteCodesData fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
};

// The invite calls; each sends the access token as "Authorization" and
// runs inside callAuthAware.
class InviteCodeService
{
public:
    // The web site + "/#/register?code=" + the code as it is.
    [[nodiscard]] static QString getInviteLink(const QString &code);
    // Asks the panel for a new code; the reply is not read.
    [[nodiscard]] QCoro::Task<bool> generateInviteCode(QString authorization) const;
    // The whole reply envelope.
    [[nodiscard]] QCoro::Task<Json> fetchInviteCodes(QString authorization) const;

private:
    HttpService _http;
};

} // namespace pannel
