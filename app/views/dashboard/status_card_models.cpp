/*
 * Turns provider values into the texts, points and flags the status cards bind to. The speed model
 * stores its results, because it compares new ones with them before it signals; the traffic and
 * intranet models format the current value on each read. The detection model keeps its own copy of
 * an observable state. The legend's two widths come from setters and have a signal apart from the
 * traffic totals.
 */
#include "status_card_models.h"

#include "common/extensions.h"
#include "manager/detection_state.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"

namespace app {

namespace {

// What the legend takes besides its text: the swatch and the gap after it.
constexpr double legendDecorationWidth = 24;
// From a capital letter to its regional indicator symbol.
constexpr char32_t regionalIndicatorOffset = 127397;

} // namespace

// _traffics must stay declared before _points and _speedText, since both of these are computed
// from it during initialisation.
NetworkSpeedModel::NetworkSpeedModel(QObject *parent)
    : QObject(parent),
      _traffics(providers::trafficsProvider, [this] { _trafficsChanged(); }),
      _points(_pointsOf()),
      _speedText(_speedTextOf())
{ }

NetworkSpeedModel::~NetworkSpeedModel() = default;

QVariantList NetworkSpeedModel::points() const
{
    return _points;
}

QString NetworkSpeedModel::speedText() const
{
    return _speedText;
}

// Both results are stored before the one signal, so a reader of either property sees the same
// samples.
void NetworkSpeedModel::_trafficsChanged()
{
    QVariantList points = _pointsOf();
    QString text = _speedTextOf();
    if (points == _points && text == _speedText) {
        return;
    }
    _points = std::move(points);
    _speedText = std::move(text);
    Q_EMIT changed();
}

QVariantList NetworkSpeedModel::_pointsOf() const
{
    // Two zero points open the line, so even an empty list gives a flat start. Samples of 3 up, 4
    // down and then 1 up, 1 down give (0, 0), (1, 0), (2, 7), (3, 2).
    QVariantList points{QPointF(0, 0), QPointF(1, 0)};
    const common::FixedList<models::Traffic> &traffics = _traffics.value();
    for (qsizetype index = 0; index < traffics.size(); ++index) {
        const models::Traffic &sample = traffics.at(index);
        points.append(QPointF(static_cast<double>(index + 2), sample.up() + sample.down()));
    }
    return points;
}

QString NetworkSpeedModel::_speedTextOf() const
{
    const common::FixedList<models::Traffic> &traffics = _traffics.value();
    // The newest sample is the last one. An empty list takes a default Traffic, as its last index
    // would be -1.
    const models::Traffic newest = traffics.size() == 0 ? models::Traffic() : traffics.at(traffics.size() - 1);
    return newest.speedText();
}

TrafficUsageModel::TrafficUsageModel(QObject *parent)
    : QObject(parent), _total(this, &TrafficUsageModel::changed, providers::totalTrafficProvider)
{ }

TrafficUsageModel::~TrafficUsageModel() = default;

QString TrafficUsageModel::upValue() const
{
    // Amount and unit are formatted in separate calls from the same total, so they belong together
    // as long as both are read again on each change.
    return common::NumExt::traffic(_total.value().up()).value;
}

QString TrafficUsageModel::upUnit() const
{
    return common::NumExt::traffic(_total.value().up()).unit;
}

QString TrafficUsageModel::downValue() const
{
    return common::NumExt::traffic(_total.value().down()).value;
}

QString TrafficUsageModel::downUnit() const
{
    return common::NumExt::traffic(_total.value().down()).unit;
}

QVariantList TrafficUsageModel::chartValues() const
{
    // The chart stores each value one higher, so nothing shows two halves.
    return {_total.value().up(), _total.value().down()};
}

void TrafficUsageModel::setLegendSpace(double width)
{
    // A layout that sets the same width again causes no signal. A new width does, and showLegend
    // is then judged afresh, as it shares legendChanged.
    if (width == _legendSpace) {
        return;
    }
    _legendSpace = width;
    Q_EMIT legendChanged();
}

void TrafficUsageModel::setLegendTextWidth(double width)
{
    if (width == _legendTextWidth) {
        return;
    }
    _legendTextWidth = width;
    Q_EMIT legendChanged();
}

bool TrafficUsageModel::legendFits(double space, double widestText)
{
    // A text 60 wide needs 84: a space of 84 fits, 83 does not. With both widths still 0 the
    // answer is false, so the legend stays hidden until it is measured.
    return space >= widestText + legendDecorationWidth;
}

IntranetIpModel::IntranetIpModel(QObject *parent)
    : QObject(parent), _localIp(this, &IntranetIpModel::changed, providers::localIpProvider)
{ }

IntranetIpModel::~IntranetIpModel() = default;

NetworkDetectionModel::NetworkDetectionModel(QObject *parent)
    : NetworkDetectionModel(manager::detectionState().state(), parent)
{ }

NetworkDetectionModel::NetworkDetectionModel(core::ObservableValue<models::NetworkDetectionState> &source,
                                             QObject *parent)
    : QObject(parent), _state(source.value())
{
    // The callback writes to _state through `this`. _listening is declared after _state and so is
    // destroyed before it, which ends the callbacks while _state still exists.
    _listening = source.listen([this](const models::NetworkDetectionState &next) {
        _state = next;
        Q_EMIT changed();
    });
}

NetworkDetectionModel::~NetworkDetectionModel() = default;

QString NetworkDetectionModel::flagOf(const QString &countryCode)
{
    const QString code = countryCode.toUpper();
    // Gives back the argument, not the upper-case copy: "usa" stays "usa".
    if (code.size() != 2) {
        return countryCode;
    }
    QString flag;
    for (const QChar letter : code) {
        // "de" becomes "DE", and D (68) becomes 127465. That is beyond 16 bits, so it cannot be a
        // single QChar; fromUcs4 makes a surrogate pair of it, and a flag is four QChars long.
        const char32_t symbol = letter.unicode() + regionalIndicatorOffset;
        flag.append(QString::fromUcs4(&symbol, 1));
    }
    return flag;
}

} // namespace app
