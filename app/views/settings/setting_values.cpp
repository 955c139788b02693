/*
 * A refused write leaves its record and value in the log only; the user's notice is a general text
 * without either.
 */
#include "setting_values.h"

#include "common/common_print.h"
#include "core/global_state.h"
#include "l10n/l10n.h"

using namespace Qt::StringLiterals;

namespace app {

void refuseSetting(const QString &record, const QString &what)
{
    common::commonPrint().log(u"state: refused "_s + record + u": "_s + what, LogLevel::warning);
    core::globalState().showNotifier(l10n::appLocalizations().settingRefused());
}

} // namespace app
