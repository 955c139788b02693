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

namespace {

// Rounds of removal before what is left is only neutralised: each round
// takes out every piece found, so only markup nested on purpose needs more
// than two.
constexpr int removalRounds = 8;

// Whether a "<" at `at` opens an autolink ("<https://...>"): a link, which
// shows its address and fetches nothing, and which cannot also read as HTML
// (a tag name cannot be followed by ":").
qsizetype autolinkLength(const QString &text, qsizetype at)
{
    static const QRegularExpression autolink(uR"(<[A-Za-z][A-Za-z0-9+.\-]{1,31}:[^<>\x00-\x20\x7f]*>)"_s);
    const QRegularExpressionMatch match =
        autolink.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return match.hasMatch() ? match.capturedLength() : 0;
}

// The text with no markup left that could reference anything: a "<" that
// could open HTML (a tag, a closing tag, a comment, a declaration or a
// processing instruction) becomes the reference "&lt;" and shows as itself.
// (No image is left to neutralise: every round ends with the removal of
// images, and that takes any "![" with a "]" after it.)
QString neutralised(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'<') {
            if (const qsizetype link = autolinkLength(text, i)) {
                out += QStringView(text).mid(i, link);
                i += link - 1;
                continue;
            }
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            const bool opensHtml = (next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z') || next == u'/'
                                   || next == u'!' || next == u'?';
            out += opensHtml ? u"&lt;"_s : QString(c);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QString termsMarkdownForDisplay(const QString &markdown)
{
    // `![alt](address "title")`, `![alt][ref]`, `![alt][]` and `![ref]`;
    // HTML comments and tags (`<p>`, `</div>`, `<img src=...>`), but not
    // autolinks (`<https://...>`) nor a lone "<" in the text. Taking out one
    // piece can complete another ("!<!-- -->[x](...)", "<<b>img ...>"), so
    // the removals repeat until nothing changes.
    static const QRegularExpression image(uR"(!\[[^\]]*\](\([^)]*\)|\[[^\]]*\])?)"_s);
    static const QRegularExpression comment(uR"(<!--.*?-->)"_s, QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(uR"(</?[A-Za-z][A-Za-z0-9-]*(\s[^<>]*)?/?>)"_s);
    QString text = markdown;
    for (int round = 0; round < removalRounds; ++round) {
        const qsizetype before = text.size();
        text.remove(comment);
        text.remove(tag);
        text.remove(image);
        if (text.size() == before) {
            break;
        }
    }
    // Whatever the removals left (markup nested deeper, a tag they do not
    // recognise such as `<img alt="<">`) shows as text.
    return neutralised(text);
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
