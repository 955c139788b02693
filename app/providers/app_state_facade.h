#pragma once

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include "common/fixed_list.h"
#include "common/process_instance.h"
#include "models/config.h"
#include "models/selector.h"
#include "models/state.h"
#include "providers/state_facade.h"
#include "providers/state_variant.h"
#include "providers/watched_property.h"
#include "qel_export.h"

namespace providers {

// The application-wide state for the views. A slice reads as a property
// that follows it; records and lists arrive as maps and lists in their JSON
// form (enumerations by name), converted when read. The settings records
// are not here: the typed settings models of the screens read and write
// them one field at a time. Nothing is written through a property: the
// views call the slice's update operation, which passes the slice's change
// test, reaches the mirror and tells every other watcher, and the property
// follows from that. The derived states the
// screens need read as further properties; family members (a card's delay,
// a list's search text) come as objects of their own with a `value`.
// A property watches its state only while something is connected to its
// change signal (see WatchedProperty): a state nobody binds to is not kept
// alive. What one screen alone shows belongs in that screen's view model.
// The base is named in full: the QML type registration finds it only so.
class QEL_EXPORT AppStateFacade final : public providers::StateFacade, public common::ProcessInstance<AppStateFacade>
{
    Q_OBJECT

    // Runtime slices.
    Q_PROPERTY(bool realTunEnable READ realTunEnable NOTIFY realTunEnableChanged)
    Q_PROPERTY(QString systemBrightness READ systemBrightness NOTIFY systemBrightnessChanged)
    Q_PROPERTY(QVariantList traffics READ traffics NOTIFY trafficsChanged)
    Q_PROPERTY(QString localIp READ localIp NOTIFY localIpChanged)
    Q_PROPERTY(QVariant runTime READ runTime NOTIFY runTimeChanged)
    Q_PROPERTY(QSizeF viewSize READ viewSize NOTIFY viewSizeChanged)
    Q_PROPERTY(double sideWidth READ sideWidth NOTIFY sideWidthChanged)
    Q_PROPERTY(bool isInit READ isInit NOTIFY isInitChanged)
    Q_PROPERTY(QString currentPageLabel READ currentPageLabel NOTIFY currentPageLabelChanged)
    Q_PROPERTY(qint64 sortNum READ sortNum NOTIFY sortNumChanged)
    Q_PROPERTY(qint64 checkIpNum READ checkIpNum NOTIFY checkIpNumChanged)
    Q_PROPERTY(bool backBlock READ backBlock NOTIFY backBlockChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(qint64 version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString coreStatus READ coreStatus NOTIFY coreStatusChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)

    // Settings slices.
    Q_PROPERTY(QString currentProfileId READ currentProfileId NOTIFY currentProfileIdChanged)
    Q_PROPERTY(QVariant appDAVSetting READ appDAVSetting NOTIFY appDAVSettingChanged)
    Q_PROPERTY(bool overrideDns READ overrideDns NOTIFY overrideDnsChanged)
    Q_PROPERTY(QVariantList scripts READ scripts NOTIFY scriptsChanged)
    Q_PROPERTY(QVariantList rules READ rules NOTIFY rulesChanged)

    // Derived states.
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY viewModeChanged)
    Q_PROPERTY(bool isMobileView READ isMobileView NOTIFY isMobileViewChanged)
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY contentWidthChanged)
    Q_PROPERTY(double overlayTopOffset READ overlayTopOffset NOTIFY overlayTopOffsetChanged)
    Q_PROPERTY(bool isStart READ isStart NOTIFY isStartChanged)
    Q_PROPERTY(QVariant currentProfile READ currentProfile NOTIFY currentProfileChanged)
    Q_PROPERTY(QVariantList moreTools READ moreTools NOTIFY moreToolsChanged)
    Q_PROPERTY(qint64 proxiesColumns READ proxiesColumns NOTIFY proxiesColumnsChanged)
    Q_PROPERTY(QString trayTitle READ trayTitle NOTIFY trayTitleChanged)

public:
    // Nothing installed: the process ends naming the state facade.
    [[nodiscard]] static AppStateFacade &fallbackInstance();
    explicit AppStateFacade(QObject *parent = nullptr);
    explicit AppStateFacade(ProviderContainer &container, QObject *parent = nullptr);
    ~AppStateFacade() override;
    Q_DISABLE_COPY_MOVE(AppStateFacade)

    [[nodiscard]] bool realTunEnable() const { return _realTunEnable.value(); }
    [[nodiscard]] QString systemBrightness() const;
    [[nodiscard]] QVariantList traffics() const;
    [[nodiscard]] QString localIp() const { return _localIp.value().value_or(QString()); }
    // Milliseconds since the start; undefined while stopped.
    [[nodiscard]] QVariant runTime() const;
    [[nodiscard]] QSizeF viewSize() const { return _viewSize.value(); }
    [[nodiscard]] double sideWidth() const { return _sideWidth.value(); }
    [[nodiscard]] bool isInit() const { return _isInit.value(); }
    [[nodiscard]] QString currentPageLabel() const;
    [[nodiscard]] qint64 sortNum() const { return _sortNum.value(); }
    [[nodiscard]] qint64 checkIpNum() const { return _checkIpNum.value(); }
    [[nodiscard]] bool backBlock() const { return _backBlock.value(); }
    [[nodiscard]] bool loading() const { return _loading.value(); }
    [[nodiscard]] qint64 version() const { return _version.value(); }
    [[nodiscard]] QString coreStatus() const;
    [[nodiscard]] bool signedIn() const { return _signedIn.value(); }

    [[nodiscard]] QString currentProfileId() const { return _currentProfileId.value().value_or(QString()); }
    // The backup account without its password; undefined when there is none.
    [[nodiscard]] QVariant appDAVSetting() const;
    [[nodiscard]] bool overrideDns() const { return _overrideDns.value(); }
    [[nodiscard]] QVariantList scripts() const;
    [[nodiscard]] QVariantList rules() const;

    [[nodiscard]] QString viewMode() const;
    [[nodiscard]] bool isMobileView() const { return _isMobileView.value(); }
    [[nodiscard]] double contentWidth() const { return _contentWidth.value(); }
    [[nodiscard]] double overlayTopOffset() const { return _overlayTopOffset.value(); }
    [[nodiscard]] bool isStart() const { return _isStart.value(); }
    [[nodiscard]] QVariant currentProfile() const;
    [[nodiscard]] QVariantList moreTools() const;
    [[nodiscard]] qint64 proxiesColumns() const { return _proxiesColumns.value(); }
    [[nodiscard]] QString trayTitle() const;

    // The update operations of what no typed settings model holds. A record
    // given as a map (in its JSON form) that does not read as the record is
    // refused: logged, nothing stored, false given.

    // Replaces the patch's whole DNS section by the default one.
    Q_INVOKABLE void resetPatchDns();
    Q_INVOKABLE bool setProfile(const QVariantMap &profile);
    Q_INVOKABLE void deleteProfileById(const QString &id);
    // The empty text stores none.
    Q_INVOKABLE void setCurrentProfileId(const QString &id);
    Q_INVOKABLE void setOverrideDns(bool value);
    Q_INVOKABLE bool setScript(const QVariantMap &script);
    Q_INVOKABLE void deleteScript(const QString &id);
    Q_INVOKABLE bool isScriptLabelUsed(const QString &label) const;
    Q_INVOKABLE bool setRules(const QVariantList &rules);
    Q_INVOKABLE void setSideWidth(double width);
    // Tags by name ("proxies", "profiles", ...); an unknown tag is refused.
    Q_INVOKABLE bool setQuery(const QString &tag, const QString &text);
    Q_INVOKABLE void setSelectedItems(const QString &key, const QStringList &items);
    Q_INVOKABLE void setSelectedItem(const QString &key, const QString &item);

    // Family members, each an object whose `value` follows its state. The
    // caller owns it (QML: the JavaScript engine); dropping it releases the
    // member. Null for an unknown tag.
    Q_INVOKABLE providers::StateVariant *query(const QString &tag);
    Q_INVOKABLE providers::StateVariant *selectedItems(const QString &key);
    Q_INVOKABLE providers::StateVariant *selectedItem(const QString &key);
    // The delay in ms of the proxy a name really uses; undefined when untested.
    Q_INVOKABLE providers::StateVariant *delay(const QString &proxyName, const QString &testUrl = QString());
    Q_INVOKABLE providers::StateVariant *proxyDesc(const QString &name, const QString &type);
    Q_INVOKABLE providers::StateVariant *proxyName(const QString &groupName);
    Q_INVOKABLE providers::StateVariant *selectedProxyName(const QString &groupName);
    // Every colour role as "#AARRGGBB", for "light" or "dark"; `color` as
    // "#RRGGBB" or "#AARRGGBB", the empty text for none.
    Q_INVOKABLE providers::StateVariant *colorScheme(const QString &brightness, const QString &color = QString(),
                                                     bool ignoreConfig = false);

Q_SIGNALS:
    void realTunEnableChanged();
    void systemBrightnessChanged();
    void trafficsChanged();
    void localIpChanged();
    void runTimeChanged();
    void viewSizeChanged();
    void sideWidthChanged();
    void isInitChanged();
    void currentPageLabelChanged();
    void sortNumChanged();
    void checkIpNumChanged();
    void backBlockChanged();
    void loadingChanged();
    void versionChanged();
    void coreStatusChanged();
    void signedInChanged();
    void currentProfileIdChanged();
    void appDAVSettingChanged();
    void overrideDnsChanged();
    void scriptsChanged();
    void rulesChanged();
    void viewModeChanged();
    void isMobileViewChanged();
    void contentWidthChanged();
    void overlayTopOffsetChanged();
    void isStartChanged();
    void currentProfileChanged();
    void moreToolsChanged();
    void proxiesColumnsChanged();
    void trayTitleChanged();

private:
    using F = AppStateFacade;

    WatchedProperty<bool> _realTunEnable;
    WatchedProperty<SystemBrightness> _systemBrightness;
    WatchedProperty<common::FixedList<models::Traffic>> _traffics;
    WatchedProperty<std::optional<QString>> _localIp;
    WatchedProperty<std::optional<qint64>> _runTime;
    WatchedProperty<QSizeF> _viewSize;
    WatchedProperty<double> _sideWidth;
    WatchedProperty<bool> _isInit;
    WatchedProperty<PageLabel> _currentPageLabel;
    WatchedProperty<qint64> _sortNum;
    WatchedProperty<qint64> _checkIpNum;
    WatchedProperty<bool> _backBlock;
    WatchedProperty<bool> _loading;
    WatchedProperty<qint64> _version;
    WatchedProperty<CoreStatus> _coreStatus;
    WatchedProperty<bool> _signedIn;

    WatchedProperty<std::optional<QString>> _currentProfileId;
    WatchedProperty<std::optional<models::DAV>> _appDAVSetting;
    WatchedProperty<bool> _overrideDns;
    WatchedProperty<models::ImmutableList<models::Script>> _scripts;
    WatchedProperty<models::ImmutableList<models::Rule>> _rules;

    WatchedProperty<ViewMode> _viewMode;
    WatchedProperty<bool> _isMobileView;
    WatchedProperty<double> _contentWidth;
    WatchedProperty<double> _overlayTopOffset;
    WatchedProperty<bool> _isStart;
    WatchedProperty<std::optional<models::Profile>> _currentProfile;
    WatchedProperty<models::MoreToolsSelectorState> _moreTools;
    WatchedProperty<qint64> _proxiesColumns;
    WatchedProperty<models::TrayTitleState> _trayTitle;
};

} // namespace providers
