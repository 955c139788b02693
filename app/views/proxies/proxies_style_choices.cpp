/*
 * Presents one section of the proxies style at a time as a list of choices, with a table that says
 * how each section reads and writes its field. setSection picks the section; choose sends a new
 * style to the settings provider and leaves the model's own fields alone. The mark on the chosen
 * row moves when the provider's change comes back to _styleChanged, which compares it with the
 * cached _chosen and _shown. Changes made elsewhere arrive by the same path.
 */
#include "proxies_style_choices.h"

#include <array>
#include <functional>

#include "enum/enum.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// The views own no text, so they must point at string literals or other text that outlives the
// table.
struct StyleChoice
{
    QStringView label;
    QStringView icon;
};

// A section: its field, title key, card kind, the choices in the order of
// the field's enumeration, which row the style holds and the style with
// another row.
struct StyleSection
{
    QStringView field;
    QStringView title;
    bool isInfo;
    bool onlyList;
    std::vector<StyleChoice> choices;
    std::function<int(const models::ProxiesStyle &)> chosen;
    std::function<models::ProxiesStyle(const models::ProxiesStyle &, int)> with;
    std::function<QString(int)> value;
};

// A section over the field `get` reads and `change` sets; the choices go in
// the order of the field's enumeration.
template<typename E>
StyleSection styleSection(QStringView field, QStringView title, bool isInfo, bool onlyList,
                          std::vector<StyleChoice> choices, E (models::ProxiesStyle::*get)() const,
                          models::Change<E> models::ProxiesStyleChanges::*change)
{
    auto chosen = [get](const models::ProxiesStyle &style) { return enumIndex((style.*get)()); };
    auto with = [change](const models::ProxiesStyle &style, int row) {
        models::ProxiesStyleChanges changes;
        // The row number is cast straight to the enumeration, so the choices must stand in its
        // order with values running from 0: row 1 of sortType, labelled delay, becomes the value
        // 1. The other fields stay unset in changes.
        changes.*change = static_cast<E>(row);
        return style.copyWith(changes);
    };
    auto value = [](int row) { return enumName(static_cast<E>(row)); };
    return {field, title, isInfo, onlyList, std::move(choices), chosen, with, value};
}

const std::array<StyleSection, 5> &styleSections()
{
    using Style = models::ProxiesStyle;
    using Changes = models::ProxiesStyleChanges;
    // Built on the first call and kept until the program ends, so references to its sections stay
    // valid. The size in the type has to match the entries: one entry too few would compile and
    // leave a section whose functions are empty and throw when called.
    static const std::array<StyleSection, 5> table{
        styleSection(u"type", u"style", true, false, {{u"tab", u"view_carousel"}, {u"list", u"view_list"}},
                     &Style::type, &Changes::type),
        styleSection(u"sortType", u"sort", true, false,
                     {{u"defaultText", u"sort"}, {u"delay", u"network_ping"}, {u"name", u"sort_by_alpha"}},
                     &Style::sortType, &Changes::sortType),
        styleSection(u"layout", u"layout", false, false, {{u"loose", {}}, {u"standard", {}}, {u"tight", {}}},
                     &Style::layout, &Changes::layout),
        styleSection(u"cardType", u"size", false, false, {{u"expand", {}}, {u"shrink", {}}, {u"min", {}}},
                     &Style::cardType, &Changes::cardType),
        styleSection(u"iconStyle", u"iconStyle", false, true, {{u"none", {}}, {u"standard", {}}, {u"onlyIcon", {}}},
                     &Style::iconStyle, &Changes::iconStyle),
    };
    return table;
}

} // namespace

ProxiesStyleChoices::ProxiesStyleChoices(QObject *parent)
    : QAbstractListModel(parent), _style(providers::proxiesStyleSettingProvider, [this] { _styleChanged(); })
{
    _chosen = _chosenRow();
    _shown = isShown();
}

ProxiesStyleChoices::~ProxiesStyleChoices() = default;

void ProxiesStyleChoices::setSection(int section)
{
    if (section == _section || section < 0 || section >= sectionCount()) {
        return;
    }
    // Another section has other choices, so views start over; _chosen changes inside the reset so
    // that they read the new mark.
    beginResetModel();
    _section = section;
    _chosen = _chosenRow();
    endResetModel();
    Q_EMIT sectionChanged();
    if (isShown() != _shown) {
        _shown = isShown();
        Q_EMIT shownChanged();
    }
}

int ProxiesStyleChoices::sectionCount()
{
    return static_cast<int>(styleSections().size());
}

QString ProxiesStyleChoices::field() const
{
    return styleSections().at(static_cast<std::size_t>(_section)).field.toString();
}

QString ProxiesStyleChoices::title() const
{
    return styleSections().at(static_cast<std::size_t>(_section)).title.toString();
}

bool ProxiesStyleChoices::isInfo() const
{
    return styleSections().at(static_cast<std::size_t>(_section)).isInfo;
}

bool ProxiesStyleChoices::isShown() const
{
    return !styleSections().at(static_cast<std::size_t>(_section)).onlyList
           || _style.value().type() == ProxiesType::list;
}

int ProxiesStyleChoices::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(styleSections().at(static_cast<std::size_t>(_section)).choices.size());
}

QVariant ProxiesStyleChoices::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const StyleSection &section = styleSections().at(static_cast<std::size_t>(_section));
    const StyleChoice &choice = section.choices.at(static_cast<std::size_t>(index.row()));
    switch (role) {
    case ValueRole:
        return section.value(index.row());
    case LabelRole:
        return choice.label.toString();
    case IconRole:
        return choice.icon.toString();
    case IsChosenRole:
        // Compared with the cached row, so that the answer agrees with the signals sent from
        // _styleChanged.
        return index.row() == _chosen;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProxiesStyleChoices::roleNames() const
{
    return {{ValueRole, "value"}, {LabelRole, "label"}, {IconRole, "icon"}, {IsChosenRole, "isChosen"}};
}

void ProxiesStyleChoices::choose(int row)
{
    if (row < 0 || row >= rowCount()) {
        return;
    }
    const StyleSection &section = styleSections().at(static_cast<std::size_t>(_section));
    // The section is captured by reference, which holds because the table is static. The row is
    // applied to the style the provider passes in, not to the one held in _style.
    providers::notifier(providers::proxiesStyleSettingProvider)
        ->updateState([&section, row](const models::ProxiesStyle &style) { return section.with(style, row); });
}

int ProxiesStyleChoices::_chosenRow() const
{
    return styleSections().at(static_cast<std::size_t>(_section)).chosen(_style.value());
}

void ProxiesStyleChoices::_styleChanged()
{
    const int chosen = _chosenRow();
    if (chosen != _chosen) {
        const int before = _chosen;
        _chosen = chosen;
        // Going from row 0 to row 2 signals both, one to lose its mark and one to gain it. _chosen
        // is already the new row, since views may call data in answer to the signal.
        for (const int row : {before, chosen}) {
            if (row >= 0 && row < rowCount()) {
                Q_EMIT dataChanged(index(row), index(row), {IsChosenRole});
            }
        }
    }
    // A switch between tab and list can show or hide a section marked onlyList while its chosen
    // row stays the same.
    if (isShown() != _shown) {
        _shown = isShown();
        Q_EMIT shownChanged();
    }
}

} // namespace app
