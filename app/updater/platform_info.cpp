/*
 * Translates Qt's names for the running system into an "<os>_<cpu>" name and looks that up in a
 * fixed table to get the platform and architecture of an update request.
 */
#include "platform_info.h"

#include <QtCore/QSysInfo>

namespace updater {

using namespace Qt::StringLiterals;

std::optional<UpdateTarget> mapAbiName(const QString &abiName)
{
    static const std::pair<const char16_t *, UpdateTarget> table[] = {
        {u"android_arm64", {u"android"_s, u"arm64-v8a"_s}},
        {u"android_arm", {u"android"_s, u"armeabi-v7a"_s}},
        {u"android_x64", {u"android"_s, u"x86_64"_s}},
        {u"windows_x64", {u"windows"_s, u"x64"_s}},
        {u"windows_arm64", {u"windows"_s, u"arm64"_s}},
        {u"macos_arm64", {u"macos"_s, u"arm64"_s}},
        {u"macos_x64", {u"macos"_s, u"x64"_s}},
        {u"linux_x64", {u"linux"_s, u"x64"_s}},
        {u"linux_arm64", {u"linux"_s, u"arm64"_s}},
    };
    for (const auto &[name, target] : table) {
        if (abiName == QStringView(name)) {
            return target;
        }
    }
    return std::nullopt;
}

std::optional<UpdateTarget> currentUpdateTarget()
{
    QString os = QSysInfo::kernelType();
    if (os == u"darwin"_s) {
        os = u"macos"_s;
    } else if (os == u"winnt"_s) {
        os = u"windows"_s;
    }
    // This is the architecture the binary was built for, so an x64 build under emulation still
    // asks for x64. On Linux, "x86_64" gives "linux_x64"; a combination outside the table gives
    // none.
    const QString cpu = QSysInfo::buildCpuArchitecture();
    const QString arch = cpu == u"x86_64"_s ? u"x64"_s : cpu;
    return mapAbiName(os + u"_"_s + arch);
}

} // namespace updater
