#include "media_playback.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>

#include <dlfcn.h>

#include "common/common_print.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// The media library's entry, resolved once; null when it cannot be loaded.
CreateMediaPlayback mediaLibraryEntry()
{
    static const CreateMediaPlayback entry = [] {
        Dl_info self{};
        if (::dladdr(reinterpret_cast<const void *>(&makeMediaPlayback), &self) == 0 || !self.dli_fname) {
            return CreateMediaPlayback(nullptr);
        }
        QLibrary library(QFileInfo(QString::fromLocal8Bit(self.dli_fname)).dir().filePath(u"libAppMedia.so"_s));
        const auto found = reinterpret_cast<CreateMediaPlayback>(library.resolve(createMediaPlaybackSymbol));
        if (!found) {
            common::commonPrint().log(u"media library unavailable: "_s + library.errorString(), LogLevel::warning);
        }
        // Stays loaded: its players may live as long as the process.
        return found;
    }();
    return entry;
}

} // namespace

std::unique_ptr<MediaPlayback> makeMediaPlayback(MediaPlayback::Events events)
{
    const CreateMediaPlayback create = mediaLibraryEntry();
    return std::unique_ptr<MediaPlayback>(create ? create(&events) : nullptr);
}

} // namespace app
