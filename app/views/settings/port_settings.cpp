/*
 * Keeps five port texts while the user edits them, checks them against each other and against the
 * DNS listen and controller ports, and writes them to the patch config. Text, message and edited
 * flag sit in three parallel lists with one shared index, which is also cast to
 * validators::PortField, so each list of ports here must keep the order mixed, port, socks, redir,
 * tproxy. The constructor fills the lists, setText changes one entry and rechecks the edited ones,
 * and submit rechecks all before it writes.
 */
#include "port_settings.h"

#include "core/global_state.h"
#include "l10n/l10n.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"
#include "setting_validators.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

constexpr int fieldCount = static_cast<int>(validators::portFieldCount);

} // namespace

PortSettings::PortSettings(QObject *parent) : QObject(parent)
{
    const models::ClashConfig &patch = core::globalState().config().patchClashConfig();
    for (const qint64 port :
         {patch.mixedPort(), patch.port(), patch.socksPort(), patch.redirPort(), patch.tproxyPort()}) {
        _texts.append(QString::number(port));
        _errors.append(QString());
        _edited.append(false);
    }
}

PortSettings::~PortSettings() = default;

QStringList PortSettings::labels()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    return {texts.mixedPort(), texts.port(), texts.socksPort(), texts.redirPort(), texts.tproxyPort()};
}

void PortSettings::setIsMore(bool isMore)
{
    if (_isMore == isMore) {
        return;
    }
    _isMore = isMore;
    Q_EMIT isMoreChanged();
}

QString PortSettings::_errorOf(int index) const
{
    validators::PortTexts fields;
    for (int i = 0; i < fieldCount; ++i) {
        fields.at(static_cast<std::size_t>(i)) = _texts.at(i);
    }
    const models::ClashConfig &patch = core::globalState().config().patchClashConfig();
    const validators::PortContext context{
        .dnsListenPort = validators::listenPort(patch.dns().listen()),
        .controllerOpen = patch.externalController() == ExternalControllerStatus::open,
    };
    return validators::portError(static_cast<validators::PortField>(index), fields, context, labels().at(index));
}

void PortSettings::_check(bool all)
{
    QStringList errors;
    for (int i = 0; i < fieldCount; ++i) {
        // A field not yet edited gets an empty message even when it is wrong: if only mixed was
        // edited and now equals port, the conflict shows under mixed alone.
        errors.append(all || _edited.at(i) ? _errorOf(i) : QString());
    }
    if (errors != _errors) {
        _errors = errors;
        Q_EMIT errorsChanged();
    }
}

void PortSettings::setText(int index, const QString &text)
{
    if (index < 0 || index >= fieldCount) {
        return;
    }
    // Marked even when the text is unchanged, so retyping the same value still gets the field
    // checked.
    _edited[index] = true;
    if (_texts.at(index) != text) {
        _texts[index] = text;
        Q_EMIT textsChanged();
    }
    // Each edited field is checked again, since one change can cause or clear a conflict in
    // another.
    _check(false);
}

bool PortSettings::submit()
{
    _check(true);
    bool hiddenFailed = false;
    bool failed = false;
    for (int i = 0; i < fieldCount; ++i) {
        if (!_errors.at(i).isEmpty()) {
            failed = true;
            // Index 0 is the mixed port; the fields behind isMore are those from 1 up.
            hiddenFailed = hiddenFailed || i > 0;
        }
    }
    if (failed) {
        if (hiddenFailed) {
            setIsMore(true);
        }
        return false;
    }
    std::array<qint64, validators::portFieldCount> ports{};
    for (int i = 0; i < fieldCount; ++i) {
        // Each text parses here, because portError gives a message for one that does not.
        ports.at(static_cast<std::size_t>(i)) = validators::parsePortText(_texts.at(i)).value_or(0);
    }
    // The lambda holds ports by reference, so it has to run before submit returns.
    providers::notifier(providers::patchClashConfigProvider)->updateState([&ports](const models::ClashConfig &config) {
        // Designated initializers follow the order of the struct's fields, so socks (index 2)
        // comes before port (index 1).
        return std::optional<models::ClashConfig>(config.copyWith({.mixedPort = ports[0],
                                                                   .socksPort = ports[2],
                                                                   .port = ports[1],
                                                                   .redirPort = ports[3],
                                                                   .tproxyPort = ports[4]}));
    });
    return true;
}

void PortSettings::reset()
{
    // Changes the stored config only; the texts and messages of this object stay as they are.
    providers::notifier(providers::patchClashConfigProvider)->updateState([](const models::ClashConfig &config) {
        const models::ClashConfig defaults;
        return std::optional<models::ClashConfig>(config.copyWith({.mixedPort = defaults.mixedPort(),
                                                                   .socksPort = defaults.socksPort(),
                                                                   .port = defaults.port(),
                                                                   .redirPort = defaults.redirPort(),
                                                                   .tproxyPort = defaults.tproxyPort()}));
    });
}

} // namespace app
