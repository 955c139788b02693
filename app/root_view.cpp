/*
 * Keeps the state the root's QML shows and turns provider changes into theme, text, layout and
 * download updates. Dialogs share one queue: the root's own, answered through a completer, and
 * turns lent to other hosts, which begin through a callback and end with endDialogTurn. `_current`
 * holds the one entry on show, and `_advance` moves the next one up. The start is tracked here as
 * well: the first frame and the completed home page may come in either order, and the later one
 * sets off the closing log line and the memory release.
 */
#include "root_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "common/app_path.h"
#include "common/common_print.h"
#include "common/extensions.h"
#include "common/heap_release.h"
#include "common/theme/system_color.h"
#include "common/theme/theme_constants.h"
#include "common/window.h"
#include "controller.h"
#include "core/global_state.h"
#include "l10n/l10n.h"
#include "providers/derived_providers.h"
#include "providers/profile_download.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"
#include "subscription_reminder.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// From the home page complete to the start's steps done, as a signed-out
// first start takes them.
constexpr auto startSettleTime = std::chrono::seconds(3);

} // namespace

RootView::RootView(theme::ThemeColors &theme, l10n::LocalizationLookup &l10n, manager::StatusManagerState &messages,
                   providers::ProviderContainer &container, QObject *parent)
    : QObject(parent), _theme(theme), _l10n(l10n), _messages(messages), _container(container)
{
    // The theme settings and the system brightness lead to the same update, because in system mode
    // the brightness decides between dark and light.
    _themeListener =
        _container.listen(providers::themeSettingProvider, [this](const auto &, const auto &) { _updateTheme(); });
    _brightnessListener =
        _container.listen(providers::systemBrightnessProvider, [this](const auto &, const auto &) { _updateTheme(); });
    _settingListener =
        _container.listen(providers::appSettingProvider, [this](const std::optional<models::AppSettingProps> &previous,
                                                                const models::AppSettingProps &next) {
            // Other app settings change through the same provider; comparing the locales keeps
            // them from loading the texts again.
            if (!previous || previous->locale() != next.locale()) {
                _updateLocale();
            }
        });
    const auto layout = [this](const auto &, const auto &) { Q_EMIT layoutChanged(); };
    _versionListener = _container.listen(providers::versionProvider, layout);
    _mobileListener = _container.listen(providers::isMobileViewProvider, layout);
    _loadingListener = _container.listen(providers::loadingProvider, layout);
    _profileDownloadListener = _container.listen(providers::profileDownloadProvider,
                                                 [this](const auto &, const auto &) { _updateProfileDownload(); });
    // The listeners above do not ask to fire immediately, so the first scheme is set here.
    _updateTheme();
}

bool RootView::showsWindowHeaderFor(qint64 majorVersion, bool isMobileView)
{
    // Version 10 gives no header, version 11 gives one, and then only in the mobile view.
    return majorVersion > 10 && isMobileView;
}

bool RootView::showsWindowHeader() const
{
    return showsWindowHeaderFor(_container.read(providers::versionProvider),
                                _container.read(providers::isMobileViewProvider));
}

double RootView::windowHeaderHeight() const
{
    return theme::kHeaderHeight;
}

QString RootView::windowHeaderTitle() const
{
    return u"Veltaro"_s;
}

bool RootView::showsLoadingCard() const
{
    return _container.read(providers::loadingProvider) && _container.read(providers::isMobileViewProvider);
}

QString RootView::profileDownloadTextOf(qint64 received, qint64 total)
{
    // A sentence of sizes as the update's download shows them.
    const auto size = [](qint64 bytes) -> QString {
        const common::TrafficShow shown = common::NumExt::traffic(static_cast<double>(bytes));
        return shown.value + u' ' + shown.unit;
    };
    QString text = size(received);
    // A total of zero or less counts as unknown, and the text then shows the received size alone.
    if (total > 0) {
        text += u" / "_s + size(total);
    }
    return text;
}

double RootView::profileDownloadFractionOf(qint64 received, qint64 total)
{
    // -1 stands for an unknown part, which also keeps a zero total out of the division. Otherwise
    // the result stays within 0 and 1: 150 received of 100 gives 1.
    if (total <= 0) {
        return -1;
    }
    return std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
}

void RootView::_updateProfileDownload()
{
    const std::optional<providers::ProfileDownloadProgress> progress =
        _container.read(providers::profileDownloadProvider);
    const bool shown = progress.has_value();
    const QString text = progress ? profileDownloadTextOf(progress->received, progress->total) : QString();
    // The part moves in steps of a thousandth: a piece of a few kilobytes
    // redraws nothing.
    const double fraction =
        progress ? std::round(profileDownloadFractionOf(progress->received, progress->total) * 1000) / 1000 : -1;
    // Comparing doubles exactly works because both were rounded the same way: 12341 and 12349 of
    // 100000 both give 0.123. The signal then goes out only if the text or the shown state
    // differs.
    if (shown == _profileDownloadShown && text == _profileDownloadText && fraction == _profileDownloadFraction) {
        return;
    }
    _profileDownloadShown = shown;
    _profileDownloadText = text;
    _profileDownloadFraction = fraction;
    Q_EMIT profileDownloadChanged();
}

void RootView::pointerMoved()
{
    if (_onPointerMoved) {
        _onPointerMoved();
    }
}

void RootView::startWindowDrag()
{
    if (common::Window *window = common::Window::installedInstance()) {
        window->service().startDragging();
    }
}

void RootView::toggleMaximized()
{
    common::Window *window = common::Window::installedInstance();
    if (!window) {
        return;
    }
    if (window->service().isMaximized()) {
        window->service().unmaximize();
    } else {
        window->service().maximize();
    }
}

RootView::~RootView()
{
    // Whoever still waits for an answer hears a dismissal; other hosts hear
    // that their turn is over.
    std::optional<Pending> current = std::exchange(_current, std::nullopt);
    // Both are emptied before anyone is told. A `dropped` callback that calls endDialogTurn then
    // finds no entry to end, and cannot start another dialog while the root is going away.
    std::deque<Pending> waiting = std::exchange(_waiting, {});
    if (current) {
        waiting.push_front(std::move(*current));
    }
    for (Pending &pending : waiting) {
        // The root's own dialogs answer with nullopt, the same as a dismissal; entries of other
        // hosts have no one waiting on `answer` and are told through `dropped`.
        if (pending.dialog) {
            pending.answer.complete(std::nullopt);
        } else if (pending.turn.dropped) {
            pending.turn.dropped();
        }
    }
}

bool RootView::isDark() const
{
    return _theme.isDark();
}

namespace {

// The brightness the root shows: the theme settings' mode, or the system's.
theme::Brightness rootBrightness(providers::ProviderContainer &container)
{
    switch (container.read(providers::themeSettingProvider).themeMode()) {
    case ThemeMode::dark:
        return theme::Brightness::dark;
    case ThemeMode::light:
        return theme::Brightness::light;
    case ThemeMode::system:
        break;
    }
    return container.read(providers::systemBrightnessProvider) == SystemBrightness::dark ? theme::Brightness::dark
                                                                                         : theme::Brightness::light;
}

} // namespace

theme::ColorScheme RootView::schemeFor(providers::ProviderContainer &container)
{
    return container.read(providers::genColorSchemeProvider(providers::GenColorSchemeArgs{rootBrightness(container)}));
}

void RootView::prefetchScheme(providers::ProviderContainer &container)
{
    // Uses the same arguments as schemeFor, so the scheme prepared here is the one asked for
    // later. If the brightness changes in between, schemeFor asks for a different one.
    providers::prefetchGenColorScheme(container, providers::GenColorSchemeArgs{rootBrightness(container)});
}

void RootView::_updateTheme()
{
    // Read before the new scheme replaces the old one. A change of colours within the same
    // brightness still reaches `_theme`, but does not emit themeChanged.
    const bool wasDark = _theme.isDark();
    _theme.setScheme(schemeFor(_container));
    if (wasDark != _theme.isDark()) {
        Q_EMIT themeChanged();
    }
}

void RootView::_updateLocale()
{
    const std::optional<QString> locale = _container.read(providers::appSettingProvider).locale();
    // No stored locale is passed on as an empty string.
    _l10n.load(locale.value_or(QString()));
}

QCoro::Task<std::optional<bool>> RootView::showDialog(Dialog dialog)
{
    Pending pending{.dialog = std::move(dialog)};
    // Copied before `pending` is moved into the queue; the copy shares its state with the queued
    // one, so completing that one resumes this coroutine.
    const common::Completer<std::optional<bool>> answer = pending.answer;
    _enqueue(std::move(pending));
    co_return co_await answer.future();
}

quint64 RootView::requestDialogTurn(DialogTurn turn)
{
    Pending pending{.turn = std::move(turn)};
    // Read first because `_enqueue` gives the entry this number and moves the counter on. With an
    // idle queue `begin` runs inside `_enqueue`, so the host may be started before it has received
    // its id.
    const quint64 id = _nextTurn;
    _enqueue(std::move(pending));
    return id;
}

void RootView::endDialogTurn(quint64 id)
{
    // Ending the current turn starts the next entry. A turn still waiting is taken out without its
    // `dropped` being called, and an unknown id changes nothing, so ending a turn twice is
    // harmless.
    if (_current && _current->id == id) {
        _advance();
        return;
    }
    std::erase_if(_waiting, [id](const Pending &pending) { return pending.id == id; });
}

void RootView::_enqueue(Pending pending)
{
    // An id of 0 means not numbered yet. The root's own dialogs get numbers from the same counter,
    // so an id names one entry of the whole queue.
    if (pending.id == 0) {
        pending.id = _nextTurn++;
    }
    if (_current) {
        _waiting.push_back(std::move(pending));
        return;
    }
    _start(std::move(pending));
}

void RootView::_start(Pending pending)
{
    _current = std::move(pending);
    if (_current->dialog) {
        Q_EMIT dialogChanged();
        return;
    }
    // The host may end its turn at once (nothing to show).
    const std::function<void()> begin = _current->turn.begin;
    // The call goes through a copy: if `begin` ends its turn at once, `_advance` resets
    // `_current`, which would destroy the stored function while it is still running.
    if (begin) {
        begin();
    }
}

void RootView::_advance()
{
    // Has to be read before the reset, which takes away the dialog it asks about.
    const bool wasShown = _shownDialog() != nullptr;
    _current.reset();
    std::optional<Pending> next;
    if (!_waiting.empty()) {
        // The entry leaves the queue before it starts, because its `begin` may end the turn and
        // enter `_advance` again; that inner call must find the entry after it.
        next = std::move(_waiting.front());
        _waiting.pop_front();
    }
    // When another dialog follows, `_start` emits the change, so going from dialog to dialog emits
    // once. This covers a dialog followed by a host's turn or by nothing.
    if (wasShown && !(next && next->dialog)) {
        Q_EMIT dialogChanged();
    }
    if (next) {
        _start(std::move(*next));
    }
}

void RootView::_close(std::optional<bool> answer)
{
    // An answer that comes when no dialog of the root is on show, such as a second tap, is ignored
    // and does not end another host's turn.
    if (!_shownDialog()) {
        return;
    }
    // The completer is copied because `_advance` resets the entry that holds it. It completes
    // last, so whoever the answer resumes finds the queue already moved on and can ask for a new
    // dialog.
    common::Completer<std::optional<bool>> closed = _current->answer;
    _advance();
    closed.complete(answer);
}

void RootView::answerDialog(bool confirmed)
{
    _close(confirmed);
}

// A dismissal gives nullopt, which callers can tell from the false of the cancel button.
void RootView::dismissDialog()
{
    _close(std::nullopt);
}

QCoro::Task<std::optional<bool>> RootView::askMessage(MessageRequest request)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    auto show = showDialog(Dialog{.title = request.title,
                                  .text = request.text,
                                  .emphasised = request.emphasised,
                                  .textAfter = request.textAfter,
                                  .confirmLabel = texts.confirm(),
                                  .cancelLabel = texts.cancel()});
    co_return co_await std::move(show);
}

QCoro::Task<void> RootView::showSubscriptionReminder(SubscriptionReminderTexts texts)
{
    auto show = showDialog(Dialog{.title = texts.dialogTitle,
                                  .heading = texts.title,
                                  .lines = {texts.trafficLine, texts.expiryLine, texts.advice},
                                  .confirmLabel = texts.buyLabel,
                                  .cancelLabel = texts.laterLabel,
                                  .warning = true});
    // An empty answer does not equal true, so both a dismissal and a cancel leave the current page
    // as it is.
    if (co_await std::move(show) == true) {
        providers::notifier(providers::currentPageLabelProvider)->setValue(PageLabel::purchase);
    }
}

QCoro::Task<void> RootView::showLoginReminder()
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    auto show = showDialog(Dialog{.title = texts.appLoginReminderTitle(),
                                  .heading = texts.appNotLoggedIn(),
                                  .lines = {texts.appNotLoggedInDesc()},
                                  .confirmLabel = texts.appSignInNow(),
                                  .cancelLabel = texts.appLater()});
    if (co_await std::move(show) == true) {
        providers::notifier(providers::currentPageLabelProvider)->setValue(PageLabel::userInfo);
    }
}

QCoro::Task<bool> RootView::showReloginPrompt(QString message)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    auto show = showDialog(Dialog{.title = texts.appLoginReminderTitle(),
                                  .heading = texts.reloginHeading(),
                                  .lines = {message},
                                  .confirmLabel = texts.reloginNow(),
                                  .cancelLabel = texts.reloginLater(),
                                  .icon = u"lock"_s});
    // Folds the three answers into two: cancelled and dismissed both become false.
    co_return co_await std::move(show) == true;
}

void RootView::reportViewSize(double width, double height)
{
    // A view without a real size is not reported, so the controller keeps the last usable one and
    // its layout does not change for it.
    if (width <= 0 || height <= 0) {
        return;
    }
    appController().updateViewSize(QSizeF(width, height));
}

void RootView::requestClose()
{
    // A close action that was set replaces the default handling entirely. The default is a
    // coroutine, detached because this call does not wait for it.
    if (_closeAction) {
        _closeAction();
        return;
    }
    common::detach(appController().handleBackOrExit());
}

RootView &RootView::fallbackInstance()
{
    common::missingProcessInstance("application root");
}

void RootView::firstFrameShown()
{
    // The window's first frame and the fallback timer can both call this; the first one counts and
    // the later one does nothing.
    if (_firstFrameDone) {
        return;
    }
    _firstFrameDone = true;
    common::bootLog(u"first frame"_s);
    // The views finish what they left for after this frame, before the
    // work that waited for it.
    if (_startingUp) {
        _startingUp = false;
        Q_EMIT startingUpChanged();
    }
    // Covers a home page that was complete before the first frame; homePageCompleted covers the
    // other order.
    _logHomePageCompleted();
    if (_onFirstFrame) {
        _onFirstFrame();
    }
}

void RootView::setStartingUp()
{
    // Has no effect after the first frame: firstFrameShown would not run its body again, and the
    // flag would stay set for good.
    if (!_firstFrameDone && !_startingUp) {
        _startingUp = true;
        Q_EMIT startingUpChanged();
    }
}

void RootView::homePageCompleted()
{
    _homePageCompleted = true;
    _logHomePageCompleted();
}

void RootView::_logHomePageCompleted()
{
    // Called from both events, this lets the later one through, and the logged flag keeps repeated
    // calls from writing the line or starting the timer again.
    if (_homePageLogged || !_homePageCompleted || !_firstFrameDone) {
        return;
    }
    _homePageLogged = true;
    common::bootLog(u"home page complete"_s);
    // What the start made and let go of (the files it read, the scratch of
    // the first screen's making) goes back to the system once the steps
    // after the first frame are done.
    _startSettled = common::scheduler().singleShot(startSettleTime, [] { common::releaseFreedMemory(); });
}

} // namespace app
