#pragma once

#include <functional>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <qcoro/qcorotask.h>

#include "common/scheduler.h"
#include "pannel/invite_code_service.h"
#include "pannel/page_seams.h"

namespace pannel {

// The referral page: the account's first invite code, its link and the
// figures, from the cached copy first and then from the panel (which is
// asked to make a code when the account has none, once), refreshed every
// 7200 s while the page is shown. Failures of an update are never told:
// they show the failure view only while no code is shown. The copy, save
// and share actions tell their outcome on the page's message bar.
class ReferralModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReferralModel)
    Q_PROPERTY(Screen screen READ screen NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString inviteLink READ inviteLink NOTIFY changed)
    Q_PROPERTY(QString codeLine READ codeLine NOTIFY changed)
    Q_PROPERTY(QString secondRule READ secondRule NOTIFY changed)
    Q_PROPERTY(QString invitedCount READ invitedCount NOTIFY changed)
    Q_PROPERTY(QString totalCommission READ totalCommission NOTIFY changed)
    Q_PROPERTY(QString invitationText READ invitationText NOTIFY changed)

public:
    enum class Screen {
        Loading,
        Failed,
        Content
    };
    Q_ENUM(Screen)

    // The refresh period of the shown data.
    static constexpr common::Duration refreshInterval = std::chrono::seconds(7200);

    explicit ReferralModel(QObject *parent = nullptr);
    ~ReferralModel() override;

    // Once, when the page is made: takes the seams and arms the refresh
    // timer.
    void attach(PageSeams seams);
    // The first load, not awaited: the cache, then the panel.
    Q_INVOKABLE void start();
    [[nodiscard]] QCoro::Task<void> load();

    [[nodiscard]] Screen screen() const;
    [[nodiscard]] QString code() const;
    [[nodiscard]] QString inviteLink() const;
    [[nodiscard]] QString codeLine() const;
    [[nodiscard]] QString secondRule() const;
    [[nodiscard]] QString invitedCount() const;
    [[nodiscard]] QString totalCommission() const;
    [[nodiscard]] QString invitationText() const;

    Q_INVOKABLE void retry();
    [[nodiscard]] QCoro::Task<void> retryTask();
    [[nodiscard]] QCoro::Task<void> update();

    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void copyInvitationText();
    Q_INVOKABLE void shareInvitationText();
    // Renders the code at twice its size and saves it as a PNG on the
    // Desktop, or in Documents without one; gives the path written.
    Q_INVOKABLE void saveQrCode();
    std::optional<QString> saveQrCodeNow();
    Q_INVOKABLE void shareQrCode();
    std::optional<QString> shareQrCodeNow();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> _update(QPointer<ReferralModel> self);
    static QCoro::Task<void> _loadFromPrefs(QPointer<ReferralModel> self);
    void _markLoadFailedIfEmpty();
    void _tell(const QString &text, MessageTone tone = MessageTone::normal) const;
    // The PNG of the code at twice its size; none (and the capture failure
    // told) without a link or when it does not encode.
    std::optional<QByteArray> _qrPng() const;
    // Writes that PNG as "qr_code_<ms>.png" into the folder `folderOf`
    // gives (asked only once there is a code); the path written.
    std::optional<QString> _writeQrPng(const std::function<QString()> &folderOf) const;

    PageSeams _seams;
    std::optional<InviteCodesData> _data;
    bool _loadFailed = false;
    bool _attached = false;
    common::Timer _timer;
};

// Where a saved QR image goes: the Desktop when there is one, else the
// documents directory (made when missing). Empty when neither is known.
[[nodiscard]] QString qrSaveFolder();

} // namespace pannel
