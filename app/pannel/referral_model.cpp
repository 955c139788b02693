/*
 * Shows one account's invite code and figures, and copies, shares or saves them. start() runs
 * load(), which fills _data from the stored preference and then lets _update() replace it with the
 * panel's reply. The timer armed by attach() runs the same _update() again. Readers such as
 * screen(), code() and inviteLink() derive everything from _data and _loadFailed, so each change
 * to those two is followed by changed(). The coroutines are static and hold a QPointer, because
 * the model can be destroyed while they wait.
 */
#include "referral_model.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include "common/api_exception.h"
#include "common/app_path.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "common/preferences.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "pannel/panel_json.h"
#include "pannel/qr_code.h"
#include "pannel/share_service.h"

using namespace Qt::StringLiterals;

namespace pannel {

namespace {

// The reply's data object when it holds at least one code; none when the
// reply is not a success or holds no code. A data that is not an object
// fails the update.
std::optional<Json> usableInviteData(const Json &reply)
{
    // The key is tested before at(), which throws when it is missing. A null data counts as no
    // code, not as an error.
    if (!isSuccess(reply) || !reply.contains("data") || reply.at("data").is_null()) {
        return std::nullopt;
    }
    const Json &data = reply.at("data");
    if (!data.is_object()) {
        throw common::Error(u"invite data is not an object"_s);
    }
    // Data without a code list means the same as an empty list, so _update() goes on to ask for a
    // code.
    if (!data.contains("codes")) {
        return std::nullopt;
    }
    const Json &codes = data.at("codes");
    if (!codes.is_array()) {
        throw common::Error(u"invite codes are not a list"_s);
    }
    // Returns a copy, since the reply is a temporary of the caller's expression and is gone when
    // that expression ends.
    return codes.empty() ? std::nullopt : std::optional<Json>(data);
}

// Needs a non-null pointer, as std::current_exception() gives inside a catch block. Rethrowing is
// the way to reach the message behind it.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

void debug(const QString &line)
{
    common::commonPrint().log(line, LogLevel::debug);
}

// The millisecond stamp keeps a later image from replacing an earlier one: at 1700000000000 the
// name is qr_code_1700000000000.png.
QString qrFileName()
{
    return u"qr_code_"_s + QString::number(common::scheduler().nowMs()) + u".png"_s;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed or
    // short write leaves an existing file at the path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw common::Error(file.errorString());
    }
}

} // namespace

QString qrSaveFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A known Desktop location may not exist on disk. It is only used when present, whereas the
    // documents folder below is created.
    if (!desktop.isEmpty() && QDir(desktop).exists()) {
        return desktop;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir().mkpath(documents)) {
        return {};
    }
    return documents;
}

ReferralModel::ReferralModel(QObject *parent) : QObject(parent) { }

ReferralModel::~ReferralModel()
{
    if (_timer) {
        _timer->cancel();
    }
    // Ends the lifetime that the updates and _tell() test with isShown() before they touch the
    // page.
    _seams.page.end();
}

void ReferralModel::attach(PageSeams seams)
{
    // A second call is ignored, so the first seams and timer stay in force.
    if (_attached) {
        return;
    }
    _attached = true;
    _seams = std::move(seams);
    // The callback holds a QPointer, so a tick after the model's destruction does nothing.
    _timer = common::scheduler().periodic(refreshInterval, [self = QPointer(this)] {
        if (self) {
            common::detach(_update(self));
        }
    });
}

void ReferralModel::start()
{
    common::detach(load());
}

QCoro::Task<void> ReferralModel::load()
{
    // Taken before the first wait, because `this` may be gone by the second step. _update()
    // accepts a null pointer.
    const QPointer<ReferralModel> self(this);
    co_await _loadFromPrefs(self);
    co_await _update(self);
}

QCoro::Task<void> ReferralModel::_loadFromPrefs(QPointer<ReferralModel> self)
{
    const std::optional<QString> stored =
        co_await common::preferences().getStringByKey(common::preference_keys::userInvite);
    // The model is tested only now because it may have gone during the read, and before it is
    // dereferenced. A stored "[]" counts as nothing cached.
    if (!stored || stored->trimmed() == u"[]"_s || !self || !self->_seams.page.isShown()) {
        co_return;
    }
    try {
        const Json json = Json::parse(stored->toStdString());
        if (!json.is_object()) {
            throw common::Error(u"the cached invite data is not an object"_s);
        }
        // Parsing finishes before the assignment, so a bad cached copy throws and leaves _data as
        // it was.
        self->_data = InviteCodesData::fromJson(json);
        Q_EMIT self->changed();
    } catch (...) {
        debug(u"解析邀请信息失败: "_s + errorText(std::current_exception()));
    }
}

QCoro::Task<void> ReferralModel::update()
{
    return _update(QPointer(this));
}

QCoro::Task<void> ReferralModel::_update(QPointer<ReferralModel> self)
{
    const std::optional<QString> token = core::globalState().accessToken();
    // Without a token nothing is requested, and neither the data nor the failure flag changes.
    if (!token || !self) {
        co_return;
    }
    // Copied out so that the checks after the waits don't have to read it through the model.
    const PageLifetime page = self->_seams.page;
    try {
        const InviteCodeService service;
        std::optional<Json> data = usableInviteData(co_await service.fetchInviteCodes(*token));
        // An account without codes gets one generation request, and the code is then read by a
        // second fetch, as the generation's own result is not used. If that fetch is empty too,
        // the update counts as failed rather than looping.
        if (!data) {
            co_await service.generateInviteCode(*token);
            data = usableInviteData(co_await service.fetchInviteCodes(*token));
        }
        if (!self || !page.isShown()) {
            co_return;
        }
        if (!data) {
            self->_markLoadFailedIfEmpty();
            co_return;
        }
        // The data is shown before it is stored. If saving fails, the handler below logs it, and
        // _markLoadFailedIfEmpty() leaves a model that has codes alone.
        self->_data = InviteCodesData::fromJson(*data);
        self->_loadFailed = false;
        Q_EMIT self->changed();
        // Stores the panel's data object itself, the shape that _loadFromPrefs() parses on the
        // next load.
        co_await common::preferences().saveStringByKey(common::preference_keys::userInvite, jsonText(*data));
    } catch (...) {
        debug(u"更新邀请信息失败: "_s + errorText(std::current_exception()));
        if (self && page.isShown()) {
            self->_markLoadFailedIfEmpty();
        }
    }
}

void ReferralModel::_markLoadFailedIfEmpty()
{
    // Codes already shown, cached or fetched, stay on screen when a refresh fails.
    if (!_seams.page.isShown() || (_data && !_data->codes.isEmpty())) {
        return;
    }
    _loadFailed = true;
    Q_EMIT changed();
}

void ReferralModel::retry()
{
    common::detach(retryTask());
}

QCoro::Task<void> ReferralModel::retryTask()
{
    // Clearing the flag first turns a Failed screen into Loading while the new update runs.
    _loadFailed = false;
    Q_EMIT changed();
    return update();
}

ReferralModel::Screen ReferralModel::screen() const
{
    // Codes outrank the failure flag; the flag only chooses between the two views without content.
    if (_data && !_data->codes.isEmpty()) {
        return Screen::Content;
    }
    return _loadFailed ? Screen::Failed : Screen::Loading;
}

QString ReferralModel::code() const
{
    return _data && !_data->codes.isEmpty() ? _data->codes.first().code : QString();
}

QString ReferralModel::inviteLink() const
{
    return screen() == Screen::Content ? InviteCodeService::getInviteLink(code()) : QString();
}

QString ReferralModel::codeLine() const
{
    return l10n::appLocalizations().referCodeLabel(code());
}

QString ReferralModel::secondRule() const
{
    return l10n::appLocalizations().referRule2(code());
}

QString ReferralModel::invitedCount() const
{
    // Depends on the data alone, so data with an empty code list still gives a figure here while
    // code() is empty.
    return _data ? QString::number(_data->stat.invitedCount) : QString();
}

QString ReferralModel::totalCommission() const
{
    return _data ? u"¥"_s + common::cenToYuanStr(_data->stat.totalCommission) : QString();
}

QString ReferralModel::invitationText() const
{
    return l10n::appLocalizations().invitationText(code());
}

void ReferralModel::_tell(const QString &text, MessageTone tone) const
{
    if (_seams.page.isShown() && _seams.messages) {
        _seams.messages->showMessage(text, tone);
    }
}

void ReferralModel::copyCode()
{
    ShareService::instance().copyText(code());
    _tell(l10n::appLocalizations().referCodeCopied());
}

void ReferralModel::copyLink()
{
    ShareService::instance().copyText(inviteLink());
    _tell(l10n::appLocalizations().referLinkCopied());
}

void ReferralModel::copyInvitationText()
{
    ShareService::instance().copyText(invitationText());
    _tell(l10n::appLocalizations().copiedInvitationText());
}

void ReferralModel::shareInvitationText()
{
    ShareService &share = ShareService::instance();
    // The clipboard message is told only when that is how the platform shares; otherwise nothing
    // is told here.
    share.shareText(invitationText(), l10n::appLocalizations().vpnInvitation());
    if (share.sharesThroughClipboard()) {
        _tell(l10n::appLocalizations().shareCopiedToClipboard());
    }
}

// There are two ways to fail: a link that does not encode is told here and gives none, while an
// image that cannot be written throws and is told by the caller. Callers therefore stay silent on
// none, or the user would get two messages.
std::optional<QByteArray> ReferralModel::_qrPng() const
{
    const std::optional<QrMatrix> matrix = encodeQr(inviteLink());
    if (!matrix) {
        _tell(l10n::appLocalizations().referQrCaptureFailed(), MessageTone::error);
        return std::nullopt;
    }
    QByteArray png;
    // The buffer writes straight into `png`, which is declared first so that it outlives the
    // buffer.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!renderQr(*matrix, 2).save(&buffer, "PNG")) {
        throw common::Error(u"the QR code image could not be encoded"_s);
    }
    return png;
}

std::optional<QString> ReferralModel::_writeQrPng(const std::function<QString()> &folderOf) const
{
    const std::optional<QByteArray> png = _qrPng();
    if (!png) {
        return std::nullopt;
    }
    const QString folder = folderOf();
    // qrSaveFolder() reports failure as an empty string. Throwing here turns that into the
    // caller's error message instead of a path starting at "/".
    if (folder.isEmpty()) {
        throw common::Error(u"no folder for the QR code"_s);
    }
    const QString path = folder + u"/"_s + qrFileName();
    writeFile(path, *png);
    return path;
}

void ReferralModel::saveQrCode()
{
    (void)saveQrCodeNow();
}

std::optional<QString> ReferralModel::saveQrCodeNow()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    try {
        const std::optional<QString> path = _writeQrPng(qrSaveFolder);
        // No path without an exception means _qrPng() has already told the failure.
        if (path) {
            _tell(texts.referQrSavedTo(*path));
        }
        return path;
    } catch (...) {
        // Every exception ends here as a message, so none leaves through the call from the page.
        _tell(common::errorToMessage(std::current_exception(), texts.referSaveQrFailed()), MessageTone::error);
        return std::nullopt;
    }
}

void ReferralModel::shareQrCode()
{
    (void)shareQrCodeNow();
}

std::optional<QString> ReferralModel::shareQrCodeNow()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    try {
        // The user's own private directory, not the shared temporary one.
        const std::optional<QString> path = _writeQrPng([] { return common::appPath().privateTempDirPath(); });
        if (!path) {
            return std::nullopt;
        }
        ShareService &share = ShareService::instance();
        share.shareFile(*path, texts.referMyInviteQr());
        if (share.sharesThroughClipboard()) {
            _tell(texts.shareCopiedToClipboard());
        }
        return path;
    } catch (...) {
        _tell(common::errorToMessage(std::current_exception(), texts.referShareQrFailed()), MessageTone::error);
        return std::nullopt;
    }
}

} // namespace pannel
