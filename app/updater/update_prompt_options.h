#pragma once

#include <QtCore/QString>

namespace updater {

// How the update prompt and the download failure dialog may be answered.
struct UpdatePromptOptions
{
    bool allowLater = false;
    bool dismissible = false;
    bool hasManualUrl = false;
    QString manualUrl;

    bool operator==(const UpdatePromptOptions &) const = default;
};

// The manual URL is the trimmed fallback URL, else the trimmed package URL.
// Only an http or https address counts as a manual download link: anything
// else would be handed to the system's default handler unchecked.
[[nodiscard]] UpdatePromptOptions updatePromptOptions(const QString &fallbackUrl, bool mandatory,
                                                      const QString &packageUrl);

} // namespace updater
