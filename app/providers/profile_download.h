#pragma once

#include <optional>

#include <QtCore/QtGlobal>

#include "providers/slice.h"
#include "qel_export.h"

namespace providers {

// The download of a profile the user is adding, while it runs: the bytes
// received and the size the server announced (-1 when it announced none).
struct ProfileDownloadProgress
{
    qint64 received = 0;
    qint64 total = -1;

    bool operator==(const ProfileDownloadProgress &) const = default;
};

// The slice of that download: none when no such download runs. Neither
// stored nor mirrored: only the views that show it watch it.
class ProfileDownload final : public Slice<std::optional<ProfileDownloadProgress>>
{
public:
    [[nodiscard]] std::optional<ProfileDownloadProgress> build() const override { return std::nullopt; }
    void onUpdate(const std::optional<ProfileDownloadProgress> &) override { }
};

extern QEL_EXPORT const SliceProvider<ProfileDownload> profileDownloadProvider;

} // namespace providers
