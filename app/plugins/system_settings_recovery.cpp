/*
 * Restores the proxies and then the DNS settings when a journal file exists, and gives true only
 * if both report success and the journal holds no entry afterwards.
 */
#include "system_settings_recovery.h"

#include <exception>

#include "common/common_print.h"
#include "common/mac_os.h"
#include "common/system_settings_journal.h"
#include "plugins/system_proxy.h"

using namespace Qt::StringLiterals;

namespace plugins {

QCoro::Task<bool> restoreAfterUncleanExit()
{
    common::SystemSettingsJournal &journal = common::systemSettingsJournal();
    if (!journal.fileExists()) {
        co_return true;
    }
    common::commonPrint().log(u"the previous run did not end cleanly: restoring the system settings it changed"_s,
                              LogLevel::warning);
    try {
        auto proxies = Proxy::restoreJournal();
        const bool proxiesBack = co_await std::move(proxies);
        // Runs even when the proxies gave false, so one failed half does not hold back the other.
        // An exception from the proxy half does skip it and ends in the `catch`.
        auto dns = common::MacOS::restoreDns();
        const bool dnsBack = co_await std::move(dns);
        co_return (proxiesBack && dnsBack && journal.entries().empty());
    } catch (const std::exception &error) {
        common::commonPrint().log(u"restoring the system settings failed: "_s + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
    }
    co_return false;
}

} // namespace plugins
