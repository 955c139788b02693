#pragma once

// The view models of the dashboard's status cards: network speed, traffic
// usage, intranet address and network detection. Each follows its source
// while its card exists and gives the card formatted texts.

#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include "common/fixed_list.h"
#include "core/global_state.h"
#include "models/selector.h"
#include "providers/property_value.h"

namespace app {

// The speed card: the chart's points ((0, 0), (1, 0), then (i + 2,
// up + down) for each sample) and the newest sample's text. A new sample
// that leaves both as they were (a steady speed once the samples are full)
// notifies nothing, so the card draws nothing new.
class NetworkSpeedModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(NetworkSpeedModel)
    Q_PROPERTY(QVariantList points READ points NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)

public:
    explicit NetworkSpeedModel(QObject *parent = nullptr);
    ~NetworkSpeedModel() override;

    [[nodiscard]] QVariantList points() const;
    [[nodiscard]] QString speedText() const;

Q_SIGNALS:
    void changed();

private:
    void _trafficsChanged();
    [[nodiscard]] QVariantList _pointsOf() const;
    [[nodiscard]] QString _speedTextOf() const;

    providers::PropertyValue<common::FixedList<models::Traffic>> _traffics;
    QVariantList _points;
    QString _speedText;
};

// The traffic card: the totals as amount and unit, the donut's two values
// (the amounts; the chart stores each one higher) and whether the legend fits the width left for it.
class TrafficUsageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(TrafficUsageModel)
    Q_PROPERTY(QString upValue READ upValue NOTIFY changed)
    Q_PROPERTY(QString upUnit READ upUnit NOTIFY changed)
    Q_PROPERTY(QString downValue READ downValue NOTIFY changed)
    Q_PROPERTY(QString downUnit READ downUnit NOTIFY changed)
    Q_PROPERTY(QVariantList chartValues READ chartValues NOTIFY changed)
    Q_PROPERTY(double legendSpace READ legendSpace WRITE setLegendSpace NOTIFY legendChanged)
    Q_PROPERTY(double legendTextWidth READ legendTextWidth WRITE setLegendTextWidth NOTIFY legendChanged)
    Q_PROPERTY(bool showLegend READ showLegend NOTIFY legendChanged)

public:
    explicit TrafficUsageModel(QObject *parent = nullptr);
    ~TrafficUsageModel() override;

    [[nodiscard]] QString upValue() const;
    [[nodiscard]] QString upUnit() const;
    [[nodiscard]] QString downValue() const;
    [[nodiscard]] QString downUnit() const;
    [[nodiscard]] QVariantList chartValues() const;
    // The width left for the legend and the wider of its two texts.
    [[nodiscard]] double legendSpace() const { return _legendSpace; }
    void setLegendSpace(double width);
    [[nodiscard]] double legendTextWidth() const { return _legendTextWidth; }
    void setLegendTextWidth(double width);
    [[nodiscard]] bool showLegend() const { return legendFits(_legendSpace, _legendTextWidth); }

    // The legend (a swatch, a gap and the text) needs the text's width plus 24.
    [[nodiscard]] static bool legendFits(double space, double widestText);

Q_SIGNALS:
    void changed();
    void legendChanged();

private:
    double _legendSpace = 0;
    double _legendTextWidth = 0;
    providers::PropertyValue<models::Traffic> _total;
};

// The intranet address card: unknown (a spinner), none ("No network") or
// the address.
class IntranetIpModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(IntranetIpModel)
    Q_PROPERTY(bool isKnown READ isKnown NOTIFY changed)
    Q_PROPERTY(bool hasNetwork READ hasNetwork NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)

public:
    explicit IntranetIpModel(QObject *parent = nullptr);
    ~IntranetIpModel() override;

    [[nodiscard]] bool isKnown() const { return _localIp.value().has_value(); }
    [[nodiscard]] bool hasNetwork() const { return isKnown() && !_localIp.value()->isEmpty(); }
    [[nodiscard]] QString address() const { return _localIp.value().value_or(QString()); }

Q_SIGNALS:
    void changed();

private:
    providers::PropertyValue<std::optional<QString>> _localIp;
};

// The network detection card: the public address and its country's flag
// when known, else whether a check runs (else the check timed out).
class NetworkDetectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(NetworkDetectionModel)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString ip READ ip NOTIFY changed)
    Q_PROPERTY(QString flag READ flag NOTIFY changed)

public:
    explicit NetworkDetectionModel(QObject *parent = nullptr);
    explicit NetworkDetectionModel(core::ObservableValue<models::NetworkDetectionState> &source,
                                   QObject *parent = nullptr);
    ~NetworkDetectionModel() override;

    [[nodiscard]] bool hasInfo() const { return _state.ipInfo().has_value(); }
    [[nodiscard]] bool isLoading() const { return _state.isLoading(); }
    [[nodiscard]] QString ip() const { return hasInfo() ? _state.ipInfo()->ip() : QString(); }
    [[nodiscard]] QString flag() const { return hasInfo() ? flagOf(_state.ipInfo()->countryCode()) : QString(); }

    // Two letters become their regional indicator pair (the flag); any
    // other code is given back unchanged.
    [[nodiscard]] static QString flagOf(const QString &countryCode);

Q_SIGNALS:
    void changed();

private:
    models::NetworkDetectionState _state;
    // Ends with the model, or with the detection state if that goes first.
    std::unique_ptr<core::ObservableValue<models::NetworkDetectionState>::Listening> _listening;
};

} // namespace app
