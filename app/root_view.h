#pragma once

#include <deque>
#include <functional>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQuick/QQuickItem>

#include <qcoro/qcorotask.h>

#include "common/future_ext.h"
#include "common/process_instance.h"
#include "common/scheduler.h"
#include "common/theme/theme_colors.h"
#include "l10n/localization_lookup.h"
#include "manager/status_manager_state.h"
#include "providers/providers.h"
#include "qel_export.h"

namespace app {

class AppController;
struct MessageRequest;
struct SubscriptionReminderTexts;

// The seams of the application root for its QML: the live colours and texts
// (kept in step with the theme and language settings), the status messages,
// the one modal dialog shown at a time over the window (later requests
// wait, whether the root's own message or another host's dialog), the
// layer the dialogs open on, the window's size and close request, and the
// first frame that starts the controller.
class QEL_EXPORT RootView final : public QObject, public common::ProcessInstance<RootView>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RootView)

    Q_PROPERTY(theme::ThemeColors *theme READ theme CONSTANT)
    Q_PROPERTY(l10n::LocalizationLookup *l10n READ l10n CONSTANT)
    Q_PROPERTY(manager::StatusManagerState *messages READ messages CONSTANT)
    Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged)
    // The custom title strip over narrow windows, and the busy card.
    Q_PROPERTY(bool showsWindowHeader READ showsWindowHeader NOTIFY layoutChanged)
    Q_PROPERTY(double windowHeaderHeight READ windowHeaderHeight CONSTANT)
    Q_PROPERTY(QString windowHeaderTitle READ windowHeaderTitle CONSTANT)
    Q_PROPERTY(bool showsLoadingCard READ showsLoadingCard NOTIFY layoutChanged)
    // The download of a profile being added, in either layout: shown while
    // it runs, the bytes received of the size announced ("1.5 MB / 50 MB",
    // the received bytes alone without one), and the part received (-1
    // without an announced size).
    Q_PROPERTY(bool showsProfileDownload READ showsProfileDownload NOTIFY profileDownloadChanged)
    Q_PROPERTY(QString profileDownloadText READ profileDownloadText NOTIFY profileDownloadChanged)
    Q_PROPERTY(double profileDownloadFraction READ profileDownloadFraction NOTIFY profileDownloadChanged)
    // True from the root's load until its first frame: what that frame does
    // not show is made asynchronously meanwhile, and finished at once then.
    Q_PROPERTY(bool startingUp READ startingUp NOTIFY startingUpChanged)

    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogHeading READ dialogHeading NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogText READ dialogText NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogEmphasised READ dialogEmphasised NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTextAfter READ dialogTextAfter NOTIFY dialogChanged)
    Q_PROPERTY(QStringList dialogLines READ dialogLines NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogConfirmLabel READ dialogConfirmLabel NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogCancelLabel READ dialogCancelLabel NOTIFY dialogChanged)
    Q_PROPERTY(bool dialogWarning READ dialogWarning NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogIcon READ dialogIcon NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogWarningText READ dialogWarningText NOTIFY dialogChanged)
    Q_PROPERTY(bool dialogDismissible READ dialogDismissible NOTIFY dialogChanged)
    Q_PROPERTY(bool dialogForUpdate READ dialogForUpdate NOTIFY dialogChanged)

public:
    // One dialog: a title, an optional emphasised heading, a text whose
    // middle run is emphasised, further lines, and up to two buttons.
    struct Dialog
    {
        QString title;
        QString heading;
        QString text;
        QString emphasised;
        QString textAfter;
        QStringList lines;
        QString confirmLabel;
        QString cancelLabel;
        bool warning = false;
        // A kit icon drawn on a tile beside the texts (none when empty).
        QString icon;
        // Shown in the error colour, followed by a blank line, before the
        // text (none when empty).
        QString warningText;
        // The backdrop and Escape close it without an answer.
        bool dismissible = true;
        // A message of the update flow: shown by its own dialog, with the
        // heading in the headline style and the text as plain text.
        bool forUpdate = false;
    };

    // A place on the same queue for a dialog another host shows: `begin`
    // runs when its turn comes, `dropped` when the root goes before the
    // turn ended. The host ends its turn with endDialogTurn, which also
    // takes a waiting turn off the queue.
    struct DialogTurn
    {
        std::function<void()> begin;
        std::function<void()> dropped;
    };

    RootView(theme::ThemeColors &theme, l10n::LocalizationLookup &l10n, manager::StatusManagerState &messages,
             providers::ProviderContainer &container = providers::container(), QObject *parent = nullptr);

    // The colours the root shows for the theme settings and the system's
    // brightness: a colour set made with them needs no second scheme.
    [[nodiscard]] static theme::ColorScheme schemeFor(providers::ProviderContainer &container);
    // Starts making that scheme on a worker thread, for schemeFor to take.
    static void prefetchScheme(providers::ProviderContainer &container);
    ~RootView() override;

    [[nodiscard]] theme::ThemeColors *theme() const { return &_theme; }
    [[nodiscard]] l10n::LocalizationLookup *l10n() const { return &_l10n; }
    [[nodiscard]] manager::StatusManagerState *messages() const { return &_messages; }
    [[nodiscard]] bool isDark() const;

    // The title strip shows over the content, pushed down by its height,
    // when the system's major version is above 10 and the view is in its
    // mobile layout.
    [[nodiscard]] static bool showsWindowHeaderFor(qint64 majorVersion, bool isMobileView);
    [[nodiscard]] bool showsWindowHeader() const;
    [[nodiscard]] double windowHeaderHeight() const;
    [[nodiscard]] QString windowHeaderTitle() const;
    // While the busy indicator is on in the mobile layout.
    [[nodiscard]] bool showsLoadingCard() const;
    [[nodiscard]] bool showsProfileDownload() const { return _profileDownloadShown; }
    [[nodiscard]] QString profileDownloadText() const { return _profileDownloadText; }
    [[nodiscard]] double profileDownloadFraction() const { return _profileDownloadFraction; }
    // The text and part shown for a download's progress.
    [[nodiscard]] static QString profileDownloadTextOf(qint64 received, qint64 total);
    [[nodiscard]] static double profileDownloadFractionOf(qint64 received, qint64 total);

    // Shows the dialog once those before it closed: true for confirm, false
    // for cancel, none when dismissed (backdrop, Escape, the window closing).
    QCoro::Task<std::optional<bool>> showDialog(Dialog dialog);
    // The controller's question with confirm and cancel.
    QCoro::Task<std::optional<bool>> askMessage(MessageRequest request);
    // The subscription reminder: "Buy now" opens the purchase page.
    QCoro::Task<void> showSubscriptionReminder(SubscriptionReminderTexts texts);
    // The sign-in reminder: "Sign in now" opens the user page.
    QCoro::Task<void> showLoginReminder();
    // The prompt to sign in again, with its reason: true when the user chose
    // to sign in again ("Later" and a dismissal are false).
    QCoro::Task<bool> showReloginPrompt(QString message);

    [[nodiscard]] bool dialogOpen() const { return _shownDialog() != nullptr; }
    [[nodiscard]] QString dialogTitle() const { return _shownField(&Dialog::title); }
    [[nodiscard]] QString dialogHeading() const { return _shownField(&Dialog::heading); }
    [[nodiscard]] QString dialogText() const { return _shownField(&Dialog::text); }
    [[nodiscard]] QString dialogEmphasised() const { return _shownField(&Dialog::emphasised); }
    [[nodiscard]] QString dialogTextAfter() const { return _shownField(&Dialog::textAfter); }
    [[nodiscard]] QStringList dialogLines() const { return _shownDialog() ? _shownDialog()->lines : QStringList(); }
    [[nodiscard]] QString dialogConfirmLabel() const { return _shownField(&Dialog::confirmLabel); }
    [[nodiscard]] QString dialogCancelLabel() const { return _shownField(&Dialog::cancelLabel); }
    [[nodiscard]] bool dialogWarning() const { return _shownDialog() && _shownDialog()->warning; }
    [[nodiscard]] QString dialogIcon() const { return _shownField(&Dialog::icon); }
    [[nodiscard]] QString dialogWarningText() const { return _shownField(&Dialog::warningText); }
    [[nodiscard]] bool dialogDismissible() const { return !_shownDialog() || _shownDialog()->dismissible; }
    [[nodiscard]] bool dialogForUpdate() const { return _shownDialog() && _shownDialog()->forUpdate; }

    quint64 requestDialogTurn(DialogTurn turn);
    void endDialogTurn(quint64 id);

    // The item the dialogs of other hosts open over (the root's dialog
    // layer sets itself); none before it exists and after it went.
    Q_INVOKABLE void setDialogLayer(QQuickItem *layer) { _dialogLayer = layer; }
    [[nodiscard]] QQuickItem *dialogLayer() const { return _dialogLayer; }

    // The dialog's buttons and its dismissal.
    Q_INVOKABLE void answerDialog(bool confirmed);
    Q_INVOKABLE void dismissDialog();
    // The content's size, after every layout.
    Q_INVOKABLE void reportViewSize(double width, double height);
    // The window's close button: by default the controller decides (hide
    // or exit); start-up may set another action.
    Q_INVOKABLE void requestClose();
    void setCloseAction(std::function<void()> action) { _closeAction = std::move(action); }
    [[nodiscard]] bool startingUp() const { return _startingUp; }
    // Start-up sets it before the root is loaded.
    void setStartingUp();
    // The first frame is on screen: the controller starts (once).
    Q_INVOKABLE void firstFrameShown();
    // The home page's content is all made (it may come after the first
    // frame): logged once, never before the first frame.
    Q_INVOKABLE void homePageCompleted();
    // The pointer moved over the application.
    Q_INVOKABLE void pointerMoved();
    void setOnPointerMoved(std::function<void()> callback) { _onPointerMoved = std::move(callback); }
    // The title strip: dragging moves the window; a double click maximizes
    // a normal window and restores a maximized one.
    Q_INVOKABLE void startWindowDrag();
    Q_INVOKABLE void toggleMaximized();

    // The root the views reach (start-up installs it).
    // Views run without a root (tests of one screen): installedInstance() is
    // then empty, and instance() ends the process naming it.
    [[nodiscard]] static RootView &fallbackInstance();

    // Called on the first frame (start-up sets it).
    void setOnFirstFrame(std::function<void()> callback) { _onFirstFrame = std::move(callback); }

Q_SIGNALS:
    void themeChanged();
    void dialogChanged();
    void layoutChanged();
    void startingUpChanged();
    void profileDownloadChanged();

private:
    // A place on the queue: the root's own dialog, or another host's turn.
    struct Pending
    {
        quint64 id = 0;
        std::optional<Dialog> dialog;
        common::Completer<std::optional<bool>> answer;
        DialogTurn turn;
    };

    [[nodiscard]] const Dialog *_shownDialog() const
    {
        return _current && _current->dialog ? &*_current->dialog : nullptr;
    }
    [[nodiscard]] QString _shownField(QString Dialog::*field) const
    {
        return _shownDialog() ? _shownDialog()->*field : QString();
    }
    void _enqueue(Pending pending);
    void _start(Pending pending);
    // Ends the current place and starts the next one.
    void _advance();
    void _close(std::optional<bool> answer);
    void _updateTheme();
    void _updateLocale();
    void _logHomePageCompleted();
    void _updateProfileDownload();

    theme::ThemeColors &_theme;
    l10n::LocalizationLookup &_l10n;
    manager::StatusManagerState &_messages;
    providers::ProviderContainer &_container;
    std::optional<Pending> _current;
    std::deque<Pending> _waiting;
    quint64 _nextTurn = 1;
    QPointer<QQuickItem> _dialogLayer;
    std::function<void()> _onFirstFrame;
    std::function<void()> _closeAction;
    std::function<void()> _onPointerMoved;
    bool _firstFrameDone = false;
    bool _startingUp = false;
    bool _homePageCompleted = false;
    bool _homePageLogged = false;
    common::Timer _startSettled;
    providers::Subscription _themeListener;
    providers::Subscription _brightnessListener;
    providers::Subscription _settingListener;
    providers::Subscription _versionListener;
    providers::Subscription _mobileListener;
    providers::Subscription _loadingListener;
    providers::Subscription _profileDownloadListener;
    bool _profileDownloadShown = false;
    QString _profileDownloadText;
    double _profileDownloadFraction = -1;
};

} // namespace app
