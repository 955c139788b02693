#pragma once

#include <optional>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "common/cancel_token.h"
#include "common/request.h"
#include "models/profile.h"

namespace core {

// The file operations of a profile: its configuration lives in the YAML
// file named after its id in the `profiles` directory, byte for byte as
// downloaded. A new configuration only ever replaces that file after the
// core has validated it: downloads are streamed to a temporary file beside
// the profile file, given to the core to check, and renamed over the profile
// file once the core accepts it; any failure leaves the stored file as it
// was and removes the temporary one.
//
// Reaches the process-wide request layer, core controller and paths.
class ProfileExtension
{
public:
    ProfileExtension() = delete;

    // Whether the profile file exists.
    [[nodiscard]] static QCoro::Task<bool> check(models::Profile profile);
    // The path of the profile file, created empty (with its directories) when
    // it does not exist.
    [[nodiscard]] static QCoro::Task<QString> getFile(models::Profile profile);
    // Downloads the profile's address, has the core validate what came and
    // stores it: the copy that comes back carries the label (its own, else the
    // file name of "content-disposition", else the id), the usage of
    // "subscription-userinfo" and the time of this update. Fails with the
    // request's error, the core's message, or a message when the core gave no
    // answer to the validation. `progress` hears of the download's bytes as
    // they arrive.
    [[nodiscard]] static QCoro::Task<models::Profile> update(models::Profile profile,
                                                             std::optional<common::CancelToken> cancelToken = {},
                                                             common::DownloadProgress progress = {});
    // Validates the bytes and stores them as the profile file; the copy that
    // comes back has the time of this update.
    [[nodiscard]] static QCoro::Task<models::Profile> saveFile(models::Profile profile, QByteArray bytes);
    // Downloads the profile when its file is missing and it has an address:
    // the updated profile, which the caller stores; none when nothing was
    // downloaded.
    [[nodiscard]] static QCoro::Task<std::optional<models::Profile>> checkAndUpdate(models::Profile profile);

    // The label and usage a download's headers give the profile.
    [[nodiscard]] static models::Profile withResponseHeaders(const models::Profile &profile,
                                                             const std::optional<QString> &contentDisposition,
                                                             const std::optional<QString> &subscriptionUserInfo);
};

} // namespace core
