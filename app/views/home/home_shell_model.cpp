/*
 * Presents the navigation state to the home shell as list rows, a marked entry and a shown page. A
 * choice is only sent to the controller; its effect comes back as a state change through
 * _navigationChanged. That method updates the rows first, then the current index, then the page,
 * because page positions are looked up in the new rows. Settings such as the labels and the side
 * width are written to their providers.
 */
#include "home_shell_model.h"

#include <algorithm>

#include <QtCore/QMetaObject>

#include "controller_facade.h"
#include "enum/enum.h"
#include "providers/derived_providers.h"
#include "providers/navigation_items.h"
#include "providers/providers.h"
#include "providers/runtime_providers.h"
#include "providers/settings_providers.h"

namespace app {

HomeShellModel::HomeShellModel(QObject *parent)
    : QAbstractListModel(parent),
      _navigation(providers::navigationStateProvider, [this] { _navigationChanged(); }),
      _isMobile(this, &HomeShellModel::isMobileChanged, providers::isMobileViewProvider),
      _appSetting(this, &HomeShellModel::settingsChanged, providers::appSettingProvider),
      _loading(this, &HomeShellModel::loadingChanged, providers::loadingProvider)
{
    const models::NavigationState &state = _navigation.value();
    // The first state is copied directly, without signals; later states go through
    // _navigationChanged.
    _items.assign(state.navigationItems().begin(), state.navigationItems().end());
    _currentIndex = static_cast<int>(state.currentIndex());
    _shownLabel = state.pageLabel();
    // A label without a row gives -1, which is raised to 0 so that the page index starts on the
    // first row.
    _pageIndex = qMax(0, _positionOf(_shownLabel));
}

HomeShellModel::~HomeShellModel() = default;

int HomeShellModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant HomeShellModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const models::NavigationItem &item = _items.at(static_cast<std::size_t>(index.row()));
    switch (role) {
    case LabelRole:
        return enumName(item.label());
    case IconRole:
        return item.icon();
    case BuilderRole:
        return item.builder();
    case KeepRole:
        return item.keep();
    case PageRole:
        return static_cast<int>(item.label());
    default:
        return {};
    }
}

QHash<int, QByteArray> HomeShellModel::roleNames() const
{
    return {{LabelRole, "label"}, {IconRole, "icon"}, {BuilderRole, "builder"}, {KeepRole, "keep"}, {PageRole, "page"}};
}

QStringList HomeShellModel::allBuilders() const
{
    QStringList builders;
    // Asks for the items afresh with both flags set instead of reading the current rows, so the
    // result does not depend on what the list shows now.
    for (const models::NavigationItem &item : providers::navigationItems(true, true)) {
        builders.append(item.builder());
    }
    return builders;
}

void HomeShellModel::choose(int index)
{
    // An index from a view may be out of range, for example after rows have gone; it is ignored.
    // Nothing is marked here: the current index moves when the new state arrives.
    if (index < 0 || index >= count()) {
        return;
    }
    ControllerFacade::goTo(_items.at(static_cast<std::size_t>(index)).label());
}

void HomeShellModel::toggleLabels()
{
    providers::notifier(providers::appSettingProvider)->updateState([](const models::AppSettingProps &props) {
        return props.copyWith({.showLabel = !props.showLabel()});
    });
}

void HomeShellModel::setSideWidth(double width)
{
    // The mobile view leaves the stored width untouched.
    if (isMobile()) {
        return;
    }
    providers::notifier(providers::sideWidthProvider)->setValue(width);
}

QString HomeShellModel::shownLabel() const
{
    return enumName(_shownLabel);
}

void HomeShellModel::_setShownLabel(PageLabel label)
{
    if (label != _shownLabel) {
        _shownLabel = label;
        Q_EMIT shownLabelChanged();
    }
}

int HomeShellModel::_positionOf(PageLabel label) const
{
    for (std::size_t index = 0; index < _items.size(); ++index) {
        if (_items[index].label() == label) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

void HomeShellModel::_navigationChanged()
{
    const models::NavigationState &state = _navigation.value();
    const std::size_t previousCount = _items.size();
    // Only the sizes are compared. A list of the same size is taken over in place and reported as
    // changed data, so the views keep their rows.
    const bool countChanged = state.navigationItems().size() != previousCount;
    if (countChanged) {
        _moveRows(std::vector<models::NavigationItem>(state.navigationItems().begin(), state.navigationItems().end()));
        Q_EMIT this->countChanged();
    } else {
        _items.assign(state.navigationItems().begin(), state.navigationItems().end());
        if (!_items.empty()) {
            Q_EMIT dataChanged(index(0), index(count() - 1));
        }
    }
    if (_currentIndex != static_cast<int>(state.currentIndex())) {
        _currentIndex = static_cast<int>(state.currentIndex());
        Q_EMIT currentIndexChanged();
    }

    const PageLabel label = state.pageLabel();
    if (_positionOf(label) < 0) {
        // The page shown has left the list: the dashboard takes its place.
        // Not from inside the state's notification: on the next turn, and
        // only when no page of the list was chosen meanwhile (the sign-in
        // passes the profiles page on its way to its landing page).
        if (label != PageLabel::dashboard) {
            // Queued on this object, so the call is dropped if the model is destroyed first. The
            // label is read again inside, since the state may have moved on by then.
            QMetaObject::invokeMethod(
                this,
                [this] {
                if (_positionOf(_navigation.value().pageLabel()) < 0) {
                    ControllerFacade::goTo(PageLabel::dashboard);
                }
                },
                Qt::QueuedConnection);
        }
        // The shown label and page index keep their old values until a state arrives whose page is
        // in the list.
        return;
    }
    // A changed list can move the page even if its label is the same. With rows A, B, C and C
    // shown at 2, removing B puts C at 1, so the page is requested again, without animation.
    if (countChanged) {
        _setShownLabel(label);
        _toPage(label, true);
    } else if (label != _shownLabel) {
        _setShownLabel(label);
        _toPage(label, false);
    }
}

void HomeShellModel::_moveRows(std::vector<models::NavigationItem> next)
{
    // The entries keep their order, so the rows of the labels that left go
    // and those of new labels come in where they stand: the rows that stay
    // (and the pages made for them) are kept.
    const auto hasLabel = [](const std::vector<models::NavigationItem> &items, PageLabel label) {
        return std::any_of(items.begin(), items.end(),
                           [label](const models::NavigationItem &item) { return item.label() == label; });
    };
    // Runs from the end, so that erasing a row does not shift those still to be checked.
    for (int row = count() - 1; row >= 0; --row) {
        if (!hasLabel(next, _items.at(static_cast<std::size_t>(row)).label())) {
            beginRemoveRows({}, row, row);
            _items.erase(_items.begin() + row);
            endRemoveRows();
        }
    }
    for (std::size_t row = 0; row < next.size(); ++row) {
        // Only the entry at the same row is compared, which works because the kept entries have
        // the same order in both lists. From A, C to A, B, C: A matches at row 0, B is inserted at
        // row 1, and C, now at row 2, matches again.
        if (row < _items.size() && _items[row].label() == next[row].label()) {
            _items[row] = next[row];
            continue;
        }
        // The begin and end calls must enclose the change with the exact row, as attached views
        // adjust their own rows by them.
        beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
        _items.insert(_items.begin() + static_cast<std::ptrdiff_t>(row), next[row]);
        endInsertRows();
    }
    // Kept rows may have received a new item under the same label, so the whole list is reported
    // as changed.
    if (!_items.empty()) {
        Q_EMIT dataChanged(index(0), index(count() - 1));
    }
}

void HomeShellModel::_toPage(PageLabel label, bool forced)
{
    const int position = _positionOf(label);
    if (position < 0) {
        return;
    }
    // Animates only if the setting is on, the view is mobile and the move was not forced by a
    // changed list.
    const bool animated = !forced && isAnimateToPage() && isMobile();
    if (_pageIndex != position) {
        _pageIndex = position;
        Q_EMIT pageIndexChanged();
    }
    // Sent even when the index stays the same, so the view is told its position again after the
    // rows changed. The index is updated before, so a handler reads the new value.
    Q_EMIT pageRequested(position, animated);
}

} // namespace app
