#include "dedicated_terms_sheet.h"

#include <QtCore/QRegularExpression>

#include "common/api_exception.h"
#include "common/common_print.h"
#include "common/constants.h"
#include "common/extensions.h"
#include "common/future_ext.h"
#include "common/preferences.h"
#include "l10n/l10n.h"
#include "pannel/dedicated/dedicated_constants.h"

using namespace Qt::StringLiterals;

namespace pannel::dedicated {

QString termsMarkdownForDisplay(const QString &markdown)
{
    // `![alt](address "title")`, `![alt][ref]`, `![alt][]` and `![ref]`;
    // then HTML comments and tags (`<p>`, `</div>`, `<img src=...>`), but
    // not autolinks (`<https://...>`) nor a lone "<" in the text.
    static const QRegularExpression image(uR"(!\[[^\]]*\](\([^)]*\)|\[[^\]]*\])?)"_s);
    static const QRegularExpression comment(uR"(<!--.*?-->)"_s, QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(uR"(</?[A-Za-z][A-Za-z0-9-]*(\s[^<>]*)?/?>)"_s);
    QString text = markdown;
    text.remove(image);
    text.remove(comment);
    text.remove(tag);
    return text;
}

DedicatedTermsSheetModel::DedicatedTermsSheetModel(Loader loader, QObject *parent)
    : QObject(parent), _loader(std::move(loader))
{ }

void DedicatedTermsSheetModel::start()
{
    retry();
}

void DedicatedTermsSheetModel::retry()
{
    _state = State::loading;
    const int sequence = ++_sequence;
    Q_EMIT changed();
    common::detach(_load(QPointer(this), _loader, sequence));
}

QCoro::Task<void> DedicatedTermsSheetModel::_load(QPointer<DedicatedTermsSheetModel> self, Loader loader, int sequence)
{
    std::optional<DedicatedTerms> terms;
    std::exception_ptr error;
    try {
        auto load = loader();
        terms = co_await std::move(load);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || self->_sequence != sequence) {
        co_return;
    }
    if (terms) {
        self->_state = State::loaded;
        self->_content = terms->content.trimmed();
        self->_version = terms->version;
    } else {
        self->_state = State::failed;
        self->_failure = common::errorToMessage(error, l10n::appLocalizations().dedicatedLoadFailed(self->title()));
    }
    Q_EMIT self->changed();
}

void DedicatedTermsSheetModel::agree()
{
    if (!canAgree()) {
        return;
    }
    _agreed = true;
    Q_EMIT closeRequested();
}

QString DedicatedTermsSheetModel::message() const
{
    if (_state == State::failed) {
        return _failure;
    }
    return isEmpty() ? l10n::appLocalizations().dedicatedTermsEmpty() : QString();
}

QString DedicatedTermsSheetModel::versionText() const
{
    return _state == State::loaded && _version
               ? l10n::appLocalizations().dedicatedTermsVersion(QString::number(*_version))
               : QString();
}

QString DedicatedTermsSheetModel::title() const
{
    return l10n::appLocalizations().dedicatedTermsName();
}

QCoro::Task<bool> runTermsSheet(std::shared_ptr<DialogService> dialogs, DedicatedTermsSheetModel::Loader loader)
{
    if (!dialogs) {
        co_return false;
    }
    auto *sheet = new DedicatedTermsSheetModel(std::move(loader));
    const std::shared_ptr<DialogHandle> handle = dialogs->showModal(routes::termsSheet, sheet);
    QObject::connect(sheet, &DedicatedTermsSheetModel::closeRequested, sheet, [handle] { handle->close(); });
    sheet->start();
    auto closed = handle->closed();
    co_await std::move(closed);
    const bool agreed = sheet->agreed();
    sheet->deleteLater();
    co_return agreed;
}

DedicatedAboutCardModel::DedicatedAboutCardModel(QObject *parent)
    : QObject(parent), _points(new DedicatedListModel({"icon", "text"}, this))
{
    setCatalog(std::nullopt);
}

DedicatedAboutCardModel::~DedicatedAboutCardModel() = default;

void DedicatedAboutCardModel::setCatalog(const std::optional<DedicatedCatalog> &catalog)
{
    const l10n::AppLocalizations &texts = l10n::appLocalizations();
    QList<DedicatedListModel::Row> rows{{u"dns"_s, texts.dedicatedAbout1()},
                                        {u"layers"_s, texts.dedicatedAbout2()},
                                        {u"public"_s, texts.dedicatedAbout3()}};
    if (catalog) {
        rows.append({u"account_balance_wallet"_s, texts.dedicatedAbout4(common::cenToYuanStr(catalog->setupFee))});
        if (catalog->ipChangeLimit > 0) {
            rows.append({u"swap_horiz"_s, texts.dedicatedAbout5(catalog->ipChangeLimit)});
        }
    }
    rows.append({u"sync"_s, texts.dedicatedAbout6()});
    _points->setRows(std::move(rows));
}

void DedicatedAboutCardModel::restore()
{
    common::detach(_restore(QPointer(this)));
}

QCoro::Task<void> DedicatedAboutCardModel::_restore(QPointer<DedicatedAboutCardModel> self)
{
    bool stored = false;
    try {
        auto read = common::preferences().getBoolByKey(common::preference_keys::dedicatedAboutExpanded);
        stored = co_await std::move(read);
    } catch (...) {
        co_return;
    }
    if (self && !self->_touched && stored != self->_expanded) {
        self->_expanded = stored;
        Q_EMIT self->expandedChanged();
    }
}

void DedicatedAboutCardModel::toggle()
{
    _touched = true;
    _expanded = !_expanded;
    Q_EMIT expandedChanged();
    common::detach([](bool value) -> QCoro::Task<void> {
        try {
            auto save = common::preferences().saveBoolByKey(common::preference_keys::dedicatedAboutExpanded, value);
            co_await std::move(save);
        } catch (...) {
            // The card shown keeps the state; the next one starts collapsed.
        }
    }(_expanded));
}

} // namespace pannel::dedicated
