#pragma once

// The providers view: the outside providers of the loaded configuration,
// proxy providers first and then rule providers, each row with its age and
// size, its subscription usage and what can be done with it (update from
// its source, only over HTTP; load a local file in its place), and the
// update of all providers at once.

#include <optional>

#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "models/core.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// "3 hours ago  ·  120 entries"; the age alone for 0 entries; the empty
// text for an update time at or before the epoch start.
[[nodiscard]] QString buildProviderDesc(const models::ExternalProvider &provider,
                                        const std::optional<QDateTime> &now = std::nullopt);

// Updates one HTTP provider (`_handleUpdateProvider`); a failure is shown as
// a dialog. Its record is fetched again whatever the outcome; when the core
// returns none, its progress ends here.
QEL_EXPORT QCoro::Task<void> updateProvider(QString providerName);
// Updates every provider at once (`_updateProviders`); the failures come
// together in one dialog, in the order they arrived.
QEL_EXPORT QCoro::Task<void> updateProviders();
// Loads a file the user picks into the provider (`_handleSideLoadProvider`).
// The file must be UTF-8 and the provider's file must lie under the
// providers directory; the core must accept the text before the file is
// written, so a refused file leaves the provider's file as it was.
QEL_EXPORT QCoro::Task<void> sideLoadProvider(QString providerName);

class QEL_EXPORT ProvidersModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ProvidersModel)
    Q_PROPERTY(int proxyCount READ proxyCount NOTIFY countsChanged)
    Q_PROPERTY(int ruleCount READ ruleCount NOTIFY countsChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        IsProxyRole,
        DescRole,
        HasSubscriptionRole,
        UploadRole,
        DownloadRole,
        TotalRole,
        ExpireRole,
        CanSyncRole,
        IsUpdatingRole,
    };

    explicit ProvidersModel(QObject *parent = nullptr);
    ~ProvidersModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int proxyCount() const { return _proxyCount; }
    [[nodiscard]] int ruleCount() const { return static_cast<int>(_rows.size()) - _proxyCount; }

    Q_INVOKABLE void updateProvider(int row) const;
    Q_INVOKABLE static void updateAll();
    Q_INVOKABLE void sideLoad(int row) const;

Q_SIGNALS:
    void countsChanged();

private:
    void _rebuild();

    std::vector<models::ExternalProvider> _rows;
    int _proxyCount = 0;
    providers::PropertyValue<models::ImmutableList<models::ExternalProvider>> _providers;
};

} // namespace app
