#include "system.h"

#include <chrono>
#include <exception>

#include <QtCore/QStringList>

#include "common/app_path.h"
#include "common/command_runner.h"
#include "common/common_print.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace app {

namespace {

// `stat` answers at once; a hanging one must not hold the apply forever.
constexpr std::chrono::milliseconds statTimeout = 10s;

// Owner root, group admin: the owner and group the TUN device needs.
const QString authorizedOwner = u"root:admin"_s;

} // namespace

System::System(std::function<QString()> corePath) : _corePath(std::move(corePath)) { }

QString System::_resolveCorePath() const
{
    return _corePath ? _corePath() : common::appPath().corePath();
}

QString System::shellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

QString System::authorizeScript(const QString &corePath)
{
    const QString path = shellQuote(corePath);
    // The mode gives execute to the owner and the admin group only; the
    // set-uid step runs only when the owner change succeeded.
    const QString command = u"chown root:admin "_s + path + u" && chmod 4750 "_s + path;
    QString escaped = command;
    escaped.replace(u'\\', u"\\\\"_s);
    escaped.replace(u'"', u"\\\""_s);
    return u"do shell script \""_s + escaped + u"\" with administrator privileges"_s;
}

bool System::isAuthorizedStat(const QString &statOutput)
{
    const QStringList parts = statOutput.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 2 || parts[0] != authorizedOwner) {
        return false;
    }
    // "-rwsr-x---": the owner's triplet follows the file type character.
    const QString &mode = parts[1];
    return mode.size() >= 4 && QStringView(mode).mid(1, 3) == u"rws";
}

QCoro::Task<bool> System::checkIsAdmin() const
{
    const QString path = _resolveCorePath();
    auto run = common::commandRunner().run(u"stat"_s, {u"-f"_s, u"%Su:%Sg %Sp"_s, path}, statTimeout);
    const common::CommandResult result = co_await std::move(run);
    if (!result.isSuccess()) {
        co_return false;
    }
    co_return isAuthorizedStat(QString::fromUtf8(result.standardOutput));
}

QCoro::Task<AuthorizeCode> System::authorizeCore()
{
    if (_pending) {
        // One prompt at a time: a second caller gets the first one's answer.
        auto shared = _pending->future();
        co_return co_await shared;
    }
    common::Completer<AuthorizeCode> done;
    _pending = done;
    AuthorizeCode code = AuthorizeCode::error;
    try {
        auto authorize = _authorize();
        code = co_await std::move(authorize);
    } catch (const std::exception &error) {
        common::commonPrint().log(u"Authorising the core failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
    _pending.reset();
    done.complete(code);
    co_return code;
}

QCoro::Task<AuthorizeCode> System::_authorize()
{
    auto before = checkIsAdmin();
    if (co_await std::move(before)) {
        co_return AuthorizeCode::none;
    }
    const QString script = authorizeScript(_resolveCorePath());
    auto prompt = common::commandRunner().run(u"osascript"_s, {u"-e"_s, script});
    const common::CommandResult result = co_await std::move(prompt);
    if (!result.isSuccess()) {
        co_return AuthorizeCode::error;
    }
    // A prompt that reports success has not necessarily changed the file:
    // only a core that is now really authorised counts.
    auto after = checkIsAdmin();
    if (!co_await std::move(after)) {
        common::commonPrint().log(u"The core is still not authorised after the administrator prompt"_s,
                                  LogLevel::warning);
        co_return AuthorizeCode::error;
    }
    co_return AuthorizeCode::success;
}

System &System::fallbackInstance()
{
    common::missingProcessInstance("system commands");
}

} // namespace app
