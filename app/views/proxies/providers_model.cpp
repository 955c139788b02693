/*
 * Lists the configuration's providers as rows and runs the actions on them as coroutines. An
 * action never edits the rows: it talks to the core, hands records to the app controller, and the
 * rows follow when the watched provider list changes and `_rebuild` runs. The actions look a
 * provider up by name, so they do not depend on a row staying in place. An update marks the record
 * as updating first, and `refreshRecord` has to run afterwards to end that mark, also after a
 * failure.
 */
#include "providers_model.h"

#include <memory>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "common/picker.h"
#include "controller.h"
#include "core/core_controller.h"
#include "l10n/l10n.h"
#include "providers/runtime_providers.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// Compared with a provider's vehicle type and type. `_rebuild` takes only the two types below, so
// a provider of another type gets no row.
const QString httpVehicle = u"HTTP"_s;
const QString proxyType = u"Proxy"_s;
const QString ruleType = u"Rule"_s;

// Gives a copy of the first provider with the name, so a caller may keep it across a `co_await`
// while the list changes.
std::optional<models::ExternalProvider> providerNamed(const QString &name)
{
    for (const models::ExternalProvider &provider : providers::read(providers::providersProvider)) {
        if (provider.name() == name) {
            return provider;
        }
    }
    return std::nullopt;
}

// Puts the core's record of the provider in the list; without a record, an
// update started here still ends its progress.
QCoro::Task<void> refreshRecord(QString name)
{
    auto fetch = core::coreController().getExternalProvider(name);
    const std::optional<models::ExternalProvider> record = co_await std::move(fetch);
    if (record) {
        // The look-up is made after the wait, so it sees the list as it is now. A provider that is
        // gone, or no longer updating, is left alone.
        appController().setProvider(*record);
    } else if (const std::optional<models::ExternalProvider> shown = providerNamed(name);
               shown && shown->isUpdating()) {
        appController().setProvider(shown->copyWith({.isUpdating = false}));
    }
}

// The path with its symbolic links resolved, also when its last parts do
// not exist yet; none for a relative path or one whose missing parts climb.
std::optional<QString> canonicalPath(const QString &path)
{
    if (!QDir::isAbsolutePath(path)) {
        return std::nullopt;
    }
    // Walks up to the nearest existing directory and collects the parts below it. With only /a/b
    // existing, /a/b/c/d.yaml leaves "c" and "d.yaml" in `missing`, and they are joined again to
    // the resolved /a/b.
    QStringList missing;
    QString existing = path;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString part = info.fileName();
        // A missing "." or ".." cannot be resolved against the disk, and joining it back would let
        // the result point elsewhere than its text says. An empty part means there is nothing left
        // to climb, which also ends the loop.
        if (part.isEmpty() || part == u"."_s || part == u".."_s) {
            return std::nullopt;
        }
        missing.prepend(part);
        existing = info.path();
    }
    const QString base = QFileInfo(existing).canonicalFilePath();
    if (base.isEmpty()) {
        return std::nullopt;
    }
    return missing.isEmpty() ? base : base + u'/' + missing.join(u'/');
}

QString decodeUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs in this conversion to QString, so `hasError` has an answer only after it.
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        throw common::Error(l10n::appLocalizations().notUtf8Tip());
    }
    return text;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // mkpath also succeeds when the directory is already there.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        common::commonPrint().log(u"Cannot create the directory of "_s + path, LogLevel::warning);
        throw common::Error(l10n::appLocalizations().providerSaveFailed());
    }
    // QSaveFile writes to a temporary file and puts it in place at commit. When opening or writing
    // fails, the condition stops before commit and the old file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        common::commonPrint().log(u"Cannot write "_s + path + u": "_s + file.errorString(), LogLevel::warning);
        throw common::Error(l10n::appLocalizations().providerSaveFailed());
    }
}

QCoro::Task<void> loadFile(QString providerName)
{
    // Taken before the picker opens, so the path checked and written below is the one from the
    // start of the action.
    const std::optional<models::ExternalProvider> provider = providerNamed(providerName);
    common::Picker *picker = common::Picker::installedInstance();
    if (!picker) {
        co_return;
    }
    auto pick = picker->pickerFile();
    const std::optional<common::LoadedFile> file = co_await std::move(pick);
    // A cancelled pick, an unknown provider or one without a path ends the action without a
    // message.
    if (!file || !provider || !provider->path()) {
        co_return;
    }
    const QString text = decodeUtf8(file->bytes);
    auto rootTask = common::appPath().getProvidersRootPath();
    const QString root = co_await std::move(rootTask);
    const std::optional<QString> canonicalRoot = canonicalPath(root);
    const std::optional<QString> target = canonicalPath(*provider->path());
    // Both paths are resolved first, so a link cannot make an outside file look inside. The added
    // slash keeps a sibling out: with the root /data/providers, /data/providers-old/x does not
    // match, nor does the root itself.
    if (!canonicalRoot || !target || !target->startsWith(*canonicalRoot + u'/')) {
        common::commonPrint().log(u"The provider's file lies outside the providers directory: "_s + *provider->path(),
                                  LogLevel::warning);
        throw common::Error(l10n::appLocalizations().providerSaveFailed());
    }
    auto load = core::coreController().sideLoadExternalProvider(text, providerName);
    const std::optional<QString> answer = co_await std::move(load);
    // Three outcomes: no value means the core did not answer, an empty text means it accepted, and
    // other text is its error message.
    if (!answer) {
        throw common::Error(l10n::appLocalizations().coreNoAnswer());
    }
    if (!answer->isEmpty()) {
        throw common::Error(*answer);
    }
    // The picked bytes are written, not the decoded text, so the file matches the user's choice
    // byte for byte.
    writeFile(*target, file->bytes);
    auto refresh = refreshRecord(providerName);
    co_await std::move(refresh);
}

// Starts the progress mark but does not end it. Both callers run `refreshRecord` after this,
// whether it returned or threw.
QCoro::Task<void> updateOne(QString name)
{
    const std::optional<models::ExternalProvider> provider = providerNamed(name);
    if (provider) {
        appController().setProvider(provider->copyWith({.isUpdating = true}));
    }
    auto update = core::coreController().updateExternalProvider(name);
    const std::optional<QString> answer = co_await std::move(update);
    if (answer && !answer->isEmpty()) {
        throw common::Error(*answer);
    }
}

} // namespace

QString buildProviderDesc(const models::ExternalProvider &provider, const std::optional<QDateTime> &now)
{
    if (provider.updateAt().microsecondsSinceEpoch() <= 0) {
        return {};
    }
    const common::ElapsedPhrase age = common::DateTimeExtension::lastUpdateTimeDesc(
        QDateTime::fromMSecsSinceEpoch(provider.updateAt().millisecondsSinceEpoch()), now);
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    // The phrase takes a number only when the count is above 0; otherwise its key is looked up
    // alone.
    QString desc = age.count > 0 ? texts.lookup(age.key, age.count) : texts.lookup(age.key);
    if (provider.count() != 0) {
        desc += u"  ·  "_s + QString::number(provider.count()) + texts.entries();
    }
    return desc;
}

QCoro::Task<void> updateProvider(QString providerName)
{
    const std::optional<models::ExternalProvider> provider = providerNamed(providerName);
    if (!provider || provider->vehicleType() != httpVehicle) {
        co_return;
    }
    auto run = appController().safeRun([providerName] { return updateOne(providerName); }, {.silence = false});
    co_await std::move(run);
    // Runs outside `safeRun`, so an update that threw inside it does not skip the fetch.
    auto refresh = refreshRecord(providerName);
    co_await std::move(refresh);
    appController().updateGroupsDebounce();
}

QCoro::Task<void> updateProviders()
{
    // A copy of the list, because starting an update sets records while the loop below still goes
    // over it.
    const models::ImmutableList<models::ExternalProvider> list = providers::read(providers::providersProvider);
    auto failures = std::make_shared<QStringList>();
    std::vector<QCoro::Task<void>> running;
    running.reserve(list.size());
    for (const models::ExternalProvider &provider : list) {
        // A QCoro task starts when it is called and runs to its first suspension, so all updates
        // are under way before the first is awaited. The name and the list are parameters, not
        // captures: the lambda object is gone after this statement, while parameters live in the
        // coroutine.
        running.push_back([](QString name, std::shared_ptr<QStringList> lines) -> QCoro::Task<void> {
            try {
                auto update = updateOne(name);
                co_await std::move(update);
            } catch (const common::Error &error) {
                lines->append(name + u": "_s + error.message() + u" \n"_s);
            }
            // Has a try of its own, so it also runs after a failed update, and its own failure
            // adds no line to the dialog.
            try {
                auto refresh = refreshRecord(name);
                co_await std::move(refresh);
            } catch (const std::exception &) {
                // The next fetch of the providers brings the record.
            }
        }(provider.name(), failures));
    }
    // Waits in the order of starting, though the updates may finish in another order. `failures`
    // is complete only after this loop.
    for (QCoro::Task<void> &task : running) {
        co_await std::move(task);
    }
    appController().updateGroupsDebounce();
    if (!failures->isEmpty()) {
        // Joined with nothing between, as each line already ends in a line break.
        const QString message = failures->join(QString());
        // Thrown inside `safeRun` so that the joined text is shown the same way as the failure of
        // a single update.
        auto show = appController().safeRun(
            [message]() -> QCoro::Task<void> {
                throw common::Error(message);
                // Never reached; the keyword makes the lambda a coroutine.
                co_return;
            },
            {.silence = false});
        co_await std::move(show);
    }
}

QCoro::Task<void> sideLoadProvider(QString providerName)
{
    auto run = appController().safeRun([providerName] { return loadFile(providerName); });
    co_await std::move(run);
    appController().updateGroupsDebounce();
}

// `_providers` is declared after `_rows` and `_proxyCount`, so it is built last and destroyed
// first, and its callback finds both alive. The call in the body fills the first rows.
ProvidersModel::ProvidersModel(QObject *parent)
    : QAbstractListModel(parent), _providers(providers::providersProvider, [this] { _rebuild(); })
{
    _rebuild();
}

ProvidersModel::~ProvidersModel() = default;

int ProvidersModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant ProvidersModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, those of another model and rows out of range, which makes the
    // access below valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const models::ExternalProvider &provider = _rows[static_cast<std::size_t>(index.row())];
    const auto &info = provider.subscriptionInfo();
    switch (role) {
    case NameRole:
        return provider.name();
    case IsProxyRole:
        return provider.type() == proxyType;
    case DescRole:
        return buildProviderDesc(provider);
    case HasSubscriptionRole:
        return info.has_value();
    case UploadRole:
        // Sizes go out as double, the number type of QML, exact up to 2^53. Without a subscription
        // they are 0, and only HasSubscriptionRole tells that from a real 0.
        return info ? static_cast<double>(info->upload()) : 0.0;
    case DownloadRole:
        return info ? static_cast<double>(info->download()) : 0.0;
    case TotalRole:
        return info ? static_cast<double>(info->total()) : 0.0;
    case ExpireRole:
        return info ? static_cast<double>(info->expire()) : 0.0;
    case CanSyncRole:
        return provider.vehicleType() == httpVehicle;
    case IsUpdatingRole:
        return provider.isUpdating();
    default:
        return {};
    }
}

QHash<int, QByteArray> ProvidersModel::roleNames() const
{
    return {{NameRole, "name"},       {IsProxyRole, "isProxy"},
            {DescRole, "desc"},       {HasSubscriptionRole, "hasSubscription"},
            {UploadRole, "upload"},   {DownloadRole, "download"},
            {TotalRole, "total"},     {ExpireRole, "expire"},
            {CanSyncRole, "canSync"}, {IsUpdatingRole, "isUpdating"}};
}

void ProvidersModel::updateProvider(int row) const
{
    // The row comes from QML and may be out of range by now. The name is passed on, since the row
    // may show another provider before the update ends.
    if (row >= 0 && static_cast<std::size_t>(row) < _rows.size() && AppController::installedInstance() != nullptr) {
        // `app::` is needed because the member of the same name hides the free function.
        common::detach(app::updateProvider(_rows[static_cast<std::size_t>(row)].name()));
    }
}

void ProvidersModel::updateAll()
{
    if (AppController::installedInstance() != nullptr) {
        common::detach(updateProviders());
    }
}

void ProvidersModel::sideLoad(int row) const
{
    if (row >= 0 && static_cast<std::size_t>(row) < _rows.size() && AppController::installedInstance() != nullptr) {
        common::detach(sideLoadProvider(_rows[static_cast<std::size_t>(row)].name()));
    }
}

void ProvidersModel::_rebuild()
{
    std::vector<models::ExternalProvider> rows;
    // One pass for each type puts the proxy providers first and keeps the list's order within a
    // type.
    for (const QString &type : {proxyType, ruleType}) {
        for (const models::ExternalProvider &provider : _providers.value()) {
            if (provider.type() == type) {
                rows.push_back(provider);
            }
        }
    }
    const auto proxyCount =
        static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const auto &p) { return p.type() == proxyType; }));
    // The same names in the same order mean the rows stay in place and only their content may
    // differ.
    const bool sameNames = rows.size() == _rows.size()
                           && std::equal(rows.begin(), rows.end(), _rows.begin(),
                                         [](const auto &a, const auto &b) { return a.name() == b.name(); });
    if (!sameNames) {
        // A reset makes views drop their delegates, so it is kept for changed names. Both fields
        // change before `endResetModel`, as `ruleCount` is worked out from the two.
        beginResetModel();
        _rows = std::move(rows);
        _proxyCount = proxyCount;
        endResetModel();
        Q_EMIT countsChanged();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Only rows that differ are announced. When the second of three providers starts updating,
        // row 1 alone is signalled, for all roles.
        if (!(rows[i] == _rows[i])) {
            _rows[i] = rows[i];
            Q_EMIT dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
        }
    }
}

} // namespace app
