#include "common_print.h"

#include <QtCore/QRegularExpression>

#include "common/scheduler.h"

Q_LOGGING_CATEGORY(lcApp, "app")

using namespace Qt::StringLiterals;

namespace common {

QString redactSecrets(const QString &text)
{
    // The user information of an address ("user:password@" after the scheme).
    static const QRegularExpression userInfo(uR"re((\b[a-zA-Z][a-zA-Z0-9+.-]*://)[^\s/?#@"']+@)re"_s);
    // The query part of an address: everything after "?" up to white space or a quote.
    static const QRegularExpression query(uR"re((\b[a-zA-Z][a-zA-Z0-9+.-]*://[^\s?"']*)\?[^\s"']*)re"_s);
    // key=value, key: value and "key":"value" forms of secret-bearing keys.
    static const QRegularExpression secretField(
        uR"re(((?:access_?token|user_?token|auth_?data|authorization|password|passwd|secret|token)"?\s*[:=]\s*"?)(?:(?:Bearer|Basic)\s+)?[^\s"&,;}]+)re"_s,
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(userInfo, u"\\1<redacted>@"_s);
    result.replace(query, u"\\1?<redacted>"_s);
    result.replace(secretField, u"\\1<redacted>"_s);
    return result;
}

void CommonPrint::log(const QString &text, LogLevel level) const
{
    const QString line = u"[APP] "_s + redactSecrets(text);
    qCDebug(lcApp).noquote() << line;
    if (_sink) {
        _sink(level, line, scheduler().now());
    }
}

CommonPrint &CommonPrint::fallbackInstance()
{
    static CommonPrint defaultPrint;
    return defaultPrint;
}

} // namespace common
