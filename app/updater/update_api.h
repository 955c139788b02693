#pragma once

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include "updater/update_models.h"

class QNetworkAccessManager;

namespace updater {

struct UpdateFetchArgs
{
    QString platform;
    QString arch;
    qint64 build = 0;
    QString channel;
    QString etag;
};

// The guest endpoint of the panel that tells whether a newer release exists.
class UpdateApi
{
public:
    // Asks the panel origin; the result carries the status, the body and the
    // ETag. Raises common::NetworkException for a time-out (10 s), a broken
    // connection or a status other than 2xx and 304.
    [[nodiscard]] static QCoro::Task<UpdateFetchResult> fetch(UpdateFetchArgs args);
    // The same against a given origin, without waiting for the panel discovery.
    [[nodiscard]] static QCoro::Task<UpdateFetchResult> fetchFrom(QString origin, UpdateFetchArgs args);

private:
    [[nodiscard]] static QNetworkAccessManager *_client();
};

} // namespace updater
