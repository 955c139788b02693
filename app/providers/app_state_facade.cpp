/*
 * Offers the application's provider state to Qt as plain variants and carries changes back. The
 * constructor ties each followed provider to its change signal, and the getters turn the current
 * values into text, maps and lists. Update operations convert their arguments and hand them to the
 * provider's notifier in the container; a map that does not parse as a record is logged and
 * refused before anything is set. The family methods return an object that follows the one
 * provider picked by their arguments. Records cross in both directions by way of JSON, with the
 * models' own `toJson` and `fromJson`.
 */
#include "app_state_facade.h"

#include <exception>
#include <vector>

#include <QtCore/QStringList>

#include "common/common_print.h"
#include "common/json_variant.h"
#include "providers/config_save.h"
#include "providers/derived_providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "providers/state_variant.h"

using namespace Qt::StringLiterals;

namespace providers {

namespace {

using models::Json;

QVariant toVariant(const Json &json)
{
    return common::jsonToVariant(json);
}

// Chooses the JSON kind by the type the variant holds and descends into maps and lists, so that
// `fromJson` sees numbers as numbers and text as text. A map with `id` 3 and `tags` ["a"] becomes
// an object holding an integer and an array of one string.
Json toJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            object[it.key().toStdString()] = toJson(it.value());
        }
        return object;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json array = Json::array();
        // `toList` also turns a string list into a list of variants, so both list types share this
        // loop.
        for (const QVariant &item : value.toList()) {
            array.push_back(toJson(item));
        }
        return array;
    }
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // The types listed above all fit a signed 64-bit integer, the unsigned 32-bit one
        // included.
        return static_cast<std::int64_t>(value.toLongLong());
    // Kept apart from the signed types, because values above 9223372036854775807 do not fit a
    // signed 64-bit integer.
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return static_cast<std::uint64_t>(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    default:
        // Only types without a case of their own get here. A null `QString` has already been taken
        // by the text case and becomes an empty string, not a JSON null.
        if (!value.isValid() || value.isNull()) {
            return nullptr;
        }
        // Catches other map-like types, such as `QVariantHash`. The converted value is wrapped as
        // a plain map, so the next call lands in the map case and the recursion ends.
        if (value.canConvert<QVariantMap>()) {
            return toJson(QVariant(value.toMap()));
        }
        if (value.canConvert<QVariantList>()) {
            return toJson(QVariant(value.toList()));
        }
        // Last resort: the variant's text, which is empty for a type that has no conversion to a
        // string.
        return value.toString().toStdString();
    }
}

// Expects `toJson` to give an object; any other JSON kind would come out of `toMap` as an empty
// map.
template<typename T>
QVariantMap recordMap(const T &record)
{
    return toVariant(record.toJson()).toMap();
}

template<typename List>
QVariantList recordList(const List &records)
{
    QVariantList list;
    for (const auto &record : records) {
        list.append(toVariant(record.toJson()));
    }
    return list;
}

// The label and the modes go out as enum names, so the reader does not depend on the numeric order
// of the enums.
QVariantList navigationList(const models::ImmutableList<models::NavigationItem> &items)
{
    QVariantList list;
    for (const models::NavigationItem &item : items) {
        QStringList modes;
        for (NavigationItemMode mode : item.modes()) {
            modes.append(enumName(mode));
        }
        list.append(QVariantMap{{u"label"_s, enumName(item.label())},
                                {u"icon"_s, item.icon()},
                                {u"builder"_s, item.builder()},
                                {u"keep"_s, item.keep()},
                                {u"modes"_s, modes}});
    }
    return list;
}

// Absent text becomes an invalid variant, which QML sees as undefined, and so stays distinct from
// text that is present but empty.
QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

// As with text, an absent number is an invalid variant, while 0 goes out as a number.
QVariant optionalNumber(const std::optional<qint64> &number)
{
    return number ? QVariant::fromValue(*number) : QVariant();
}

// Pads to eight digits so that the alpha part is always written. 0x00FF8000 prints as FF8000 and
// becomes "#00FF8000"; without the padding, "#FF8000" would be read as an opaque colour.
QString argbText(theme::Argb color)
{
    return u'#' + QString::number(color, 16).toUpper().rightJustified(8, u'0');
}

QVariantMap schemeMap(const theme::ColorScheme &scheme)
{
    QVariantMap map;
    // The table pairs each role's name with its member in the scheme, so a role added there
    // appears in the map without a change here. The length is passed along, so the name needs no
    // terminator.
    for (const theme::ColorRole &role : theme::colorRoles) {
        map.insert(QString::fromLatin1(role.name.data(), static_cast<qsizetype>(role.name.size())),
                   argbText(scheme.*role.member));
    }
    map.insert(u"brightness"_s, scheme.isDark() ? u"dark"_s : u"light"_s);
    return map;
}

// Gives nothing when `fromJson` throws, which lets the callers answer false instead of passing an
// exception on to the user interface. `what` only names the kind of record in the log.
template<typename T>
std::optional<T> readRecord(const QVariantMap &map, const char *what)
{
    try {
        return T::fromJson(toJson(QVariant(map)));
    } catch (const std::exception &error) {
        common::commonPrint().log(u"state: refused "_s + QString::fromLatin1(what) + u": "_s
                                      + QString::fromUtf8(error.what()),
                                  LogLevel::warning);
        return std::nullopt;
    }
}

} // namespace

// Without a container of its own, the facade works on the process-wide one.
AppStateFacade::AppStateFacade(QObject *parent) : AppStateFacade(providers::container(), parent) { }

AppStateFacade::AppStateFacade(ProviderContainer &c, QObject *parent)
    : StateFacade(c, parent),
      _realTunEnable(this, &F::realTunEnableChanged, realTunEnableProvider),
      _systemBrightness(this, &F::systemBrightnessChanged, systemBrightnessProvider),
      _traffics(this, &F::trafficsChanged, trafficsProvider),
      _localIp(this, &F::localIpChanged, localIpProvider),
      _runTime(this, &F::runTimeChanged, runTimeProvider),
      _viewSize(this, &F::viewSizeChanged, viewSizeProvider),
      _sideWidth(this, &F::sideWidthChanged, sideWidthProvider),
      _isInit(this, &F::isInitChanged, initProvider),
      _currentPageLabel(this, &F::currentPageLabelChanged, currentPageLabelProvider),
      _sortNum(this, &F::sortNumChanged, sortNumProvider),
      _checkIpNum(this, &F::checkIpNumChanged, checkIpNumProvider),
      _backBlock(this, &F::backBlockChanged, backBlockProvider),
      _loading(this, &F::loadingChanged, loadingProvider),
      _version(this, &F::versionChanged, versionProvider),
      _coreStatus(this, &F::coreStatusChanged, coreStatusProvider),
      _signedIn(this, &F::signedInChanged, loginStateProvider),
      _currentProfileId(this, &F::currentProfileIdChanged, currentProfileIdProvider),
      _appDAVSetting(this, &F::appDAVSettingChanged, appDAVSettingProvider),
      _overrideDns(this, &F::overrideDnsChanged, overrideDnsProvider),
      _scripts(this, &F::scriptsChanged, scriptsProvider),
      _rules(this, &F::rulesChanged, rulesProvider),
      _viewMode(this, &F::viewModeChanged, viewModeProvider),
      _isMobileView(this, &F::isMobileViewChanged, isMobileViewProvider),
      _contentWidth(this, &F::contentWidthChanged, contentWidthProvider),
      _overlayTopOffset(this, &F::overlayTopOffsetChanged, overlayTopOffsetProvider),
      _isStart(this, &F::isStartChanged, isStartProvider),
      _currentProfile(this, &F::currentProfileChanged, currentProfileProvider),
      _moreTools(this, &F::moreToolsChanged, moreToolsSelectorStateProvider),
      _proxiesColumns(this, &F::proxiesColumnsChanged, getProxiesColumnsProvider),
      _trayTitle(this, &F::trayTitleChanged, trayTitleStateProvider)
{ }

AppStateFacade::~AppStateFacade() = default;

// --- Runtime slices -----------------------------------------------------------------

QString AppStateFacade::systemBrightness() const
{
    // Enums leave as their names here and in the similar getters below.
    return enumName(_systemBrightness.value());
}

QVariantList AppStateFacade::traffics() const
{
    return recordList(_traffics.value());
}

QVariant AppStateFacade::runTime() const
{
    return optionalNumber(_runTime.value());
}

QString AppStateFacade::currentPageLabel() const
{
    return enumName(_currentPageLabel.value());
}

QString AppStateFacade::coreStatus() const
{
    return enumName(_coreStatus.value());
}

// --- Settings slices ----------------------------------------------------------------

QVariant AppStateFacade::appDAVSetting() const
{
    const std::optional<models::DAV> dav = _appDAVSetting.value();
    // An absent setting is an invalid variant, so the reader can tell it from a record with empty
    // fields.
    if (!dav) {
        return {};
    }
    // The password stays in the credential store.
    QVariantMap map = recordMap(*dav);
    // Taken out of the finished map, because `recordMap` writes whatever fields the record's
    // `toJson` gives.
    map.remove(u"password"_s);
    return map;
}

QVariantList AppStateFacade::scripts() const
{
    return recordList(_scripts.value());
}

QVariantList AppStateFacade::rules() const
{
    return recordList(_rules.value());
}

// --- Derived states -------------------------------------------------------------------

QString AppStateFacade::viewMode() const
{
    return enumName(_viewMode.value());
}

QVariant AppStateFacade::currentProfile() const
{
    const std::optional<models::Profile> profile = _currentProfile.value();
    return profile ? QVariant(recordMap(*profile)) : QVariant();
}

QVariantList AppStateFacade::moreTools() const
{
    return navigationList(_moreTools.value().navigationItems());
}

QString AppStateFacade::trayTitle() const
{
    return trayTitleText(_trayTitle.value());
}

// --- Update operations ------------------------------------------------------------------

void AppStateFacade::resetPatchDns()
{
    // Hands in only a default-built `Dns`. The update starts from the notifier's current config,
    // so the other settings are carried over.
    stateContainer().notifier(patchClashConfigProvider)->updateState([](const models::ClashConfig &config) {
        return std::optional<models::ClashConfig>(config.copyWith({.dns = models::Dns()}));
    });
}

bool AppStateFacade::setProfile(const QVariantMap &profile)
{
    // The whole record is parsed before the notifier is touched, so a refused map leaves the
    // profiles as they were.
    const auto record = readRecord<models::Profile>(profile, "profile");
    if (!record) {
        return false;
    }
    stateContainer().notifier(profilesProvider)->setProfile(*record);
    return true;
}

void AppStateFacade::deleteProfileById(const QString &id)
{
    stateContainer().notifier(profilesProvider)->deleteProfileById(id);
}

void AppStateFacade::setCurrentProfileId(const QString &id)
{
    // An empty id stands for "no profile" and is stored as an absent value, not as an id that
    // matches nothing.
    stateContainer()
        .notifier(currentProfileIdProvider)
        ->setValue(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

void AppStateFacade::setOverrideDns(bool value)
{
    stateContainer().notifier(overrideDnsProvider)->setValue(value);
}

bool AppStateFacade::setScript(const QVariantMap &script)
{
    const auto record = readRecord<models::Script>(script, "script");
    if (!record) {
        return false;
    }
    stateContainer().notifier(scriptsProvider)->setScript(*record);
    return true;
}

void AppStateFacade::deleteScript(const QString &id)
{
    stateContainer().notifier(scriptsProvider)->del(id);
}

bool AppStateFacade::isScriptLabelUsed(const QString &label) const
{
    // Answers once, at the moment of the call; unlike the family members below, the result does
    // not follow later changes.
    return stateContainer().notifier(scriptsProvider)->isExits(label);
}

bool AppStateFacade::setRules(const QVariantList &rules)
{
    // All or nothing: the records are gathered first, and the provider is set only after the last
    // one has parsed. If the second of three rules is refused, the old list stays whole. On
    // success the new list replaces the old one, so an empty list removes every rule.
    std::vector<models::Rule> records;
    for (const QVariant &rule : rules) {
        // An element that is not a map arrives as an empty one, and `fromJson` decides whether
        // that is acceptable.
        const auto record = readRecord<models::Rule>(rule.toMap(), "rule");
        if (!record) {
            return false;
        }
        records.push_back(*record);
    }
    stateContainer().notifier(rulesProvider)->setValue(models::ImmutableList<models::Rule>(std::move(records)));
    return true;
}

void AppStateFacade::setSideWidth(double width)
{
    stateContainer().notifier(sideWidthProvider)->setValue(width);
}

bool AppStateFacade::setQuery(const QString &tag, const QString &text)
{
    // The tag has to be the name of a `QueryTag` value. An unknown one is logged and sets nothing.
    const std::optional<QueryTag> queryTag = enumFromName<QueryTag>(tag);
    if (!queryTag) {
        common::commonPrint().log(u"state: no search list "_s + tag, LogLevel::warning);
        return false;
    }
    stateContainer().notifier(queryProvider(*queryTag))->setValue(text);
    return true;
}

void AppStateFacade::setSelectedItems(const QString &key, const QStringList &items)
{
    // Replaces the whole selection under this key. The items become a set, so handing in "a", "b",
    // "a" selects two.
    stateContainer()
        .notifier(selectedItemsProvider(key))
        ->setValue(models::ImmutableSet<QString>(std::vector<QString>(items.begin(), items.end())));
}

void AppStateFacade::setSelectedItem(const QString &key, const QString &item)
{
    stateContainer().notifier(selectedItemProvider(key))->setValue(item);
}

// --- Family members ---------------------------------------------------------------------

StateVariant *AppStateFacade::query(const QString &tag)
{
    // An unknown tag gives a null pointer without a log line, so the caller has to check the
    // result.
    const std::optional<QueryTag> queryTag = enumFromName<QueryTag>(tag);
    if (!queryTag) {
        return nullptr;
    }
    return StateVariant::follow(
        queryProvider(*queryTag), [](const QString &text) { return QVariant(text); }, stateContainer());
}

StateVariant *AppStateFacade::selectedItems(const QString &key)
{
    return StateVariant::follow(
        selectedItemsProvider(key),
        [](const models::ImmutableSet<QString> &items) {
        // The order is that of the set's iteration, which need not be the order in which the items
        // were handed to `setSelectedItems`.
        QStringList list;
        for (const QString &item : items) {
            list.append(item);
        }
        return QVariant(list);
        },
        stateContainer());
}

StateVariant *AppStateFacade::selectedItem(const QString &key)
{
    return StateVariant::follow(
        selectedItemProvider(key), [](const QString &item) { return QVariant(item); }, stateContainer());
}

StateVariant *AppStateFacade::delay(const QString &proxyName, const QString &testUrl)
{
    // The arguments together pick the family member. An empty address is passed as absent, so that
    // it is not taken for a real test address. Where no delay is known, the value is an invalid
    // variant.
    return StateVariant::follow(
        getDelayProvider({proxyName, testUrl.isEmpty() ? std::nullopt : std::optional(testUrl)}), &optionalNumber,
        stateContainer());
}

StateVariant *AppStateFacade::proxyDesc(const QString &name, const QString &type)
{
    // A proxy built from just the name and type serves as the family's key.
    return StateVariant::follow(
        getProxyDescProvider(models::Proxy(name, type)), [](const QString &text) { return QVariant(text); },
        stateContainer());
}

StateVariant *AppStateFacade::proxyName(const QString &groupName)
{
    return StateVariant::follow(getProxyNameProvider(groupName), &optionalText, stateContainer());
}

StateVariant *AppStateFacade::selectedProxyName(const QString &groupName)
{
    return StateVariant::follow(getSelectedProxyNameProvider(groupName), &optionalText, stateContainer());
}

StateVariant *AppStateFacade::colorScheme(const QString &brightness, const QString &color, bool ignoreConfig)
{
    // Only the exact text "dark" selects the dark scheme; anything else, an empty text or "Dark"
    // included, gives the light one.
    GenColorSchemeArgs args{.brightness = brightness == u"dark"_s ? theme::Brightness::dark : theme::Brightness::light,
                            .ignoreConfig = ignoreConfig};
    if (!color.isEmpty()) {
        QString digits = color.startsWith(u'#') ? color.mid(1) : color;
        bool ok = false;
        theme::Argb value = digits.toUInt(&ok, 16);
        // Up to six digits carry no alpha, so the colour is made opaque: "#FF8000" reads as
        // 0x00FF8000 and becomes 0xFFFF8000. Eight digits keep their own alpha, so "#80FF8000"
        // stays 0x80FF8000.
        if (ok && digits.size() <= 6) {
            value |= 0xFF000000u;
        }
        // Text that is not hexadecimal, or too large for 32 bits such as nine digits of F, leaves
        // the colour unset, just as an empty argument does.
        if (ok) {
            args.color = value;
        }
    }
    return StateVariant::follow(genColorSchemeProvider(args), &schemeMap, stateContainer());
}

} // namespace providers
