/*
 * Presents the theme's stored colours as a flat list model with one extra cell in front, and turns
 * the user's actions into new theme records. Row 0 is the system cell and row n shows `_shown[n -
 * 1]`. Actions do not touch the rows: they write to the theme provider, and `_themeChanged` then
 * brings `_shown` and the views up to date. The mark for removal lives only in this object and is
 * never stored.
 */
#include "primary_color_list.h"

#include <algorithm>
#include <cmath>

#include "enum/enum.h"
#include "providers/providers.h"
#include "providers/settings_providers.h"

using namespace Qt::StringLiterals;

namespace app {

namespace {

// Held in 64 bits so that a colour combined with it stays positive and compares equal to constants
// such as `fallbackColor`.
constexpr qint64 opaque = 0xFF000000;

} // namespace

PrimaryColorList::PrimaryColorList(QObject *parent)
    : QAbstractListModel(parent), _theme(providers::themeSettingProvider, [this] { _themeChanged(); })
{
    _shown = _theme.value().primaryColors().toVector();
}

PrimaryColorList::~PrimaryColorList() = default;

int PrimaryColorList::columnsFor(double width)
{
    // A width of 500 gives ceil(5.2) = 6 columns; widths up to 288 give the least number, 3.
    return std::max(3, static_cast<int>(std::ceil(width / minCell)));
}

double PrimaryColorList::cellSizeFor(double width)
{
    const int columns = columnsFor(width);
    // At 500 wide, six columns have five gaps, so a cell is (500 - 80) / 6 = 70. The clamp covers
    // widths smaller than the gaps, such as the initial 0, which would give a negative size.
    return std::max(0.0, (width - spacing * (columns - 1)) / columns);
}

bool PrimaryColorList::isDefaultTheme(const models::ThemeProps &theme)
{
    const models::ThemeProps &defaults = models::defaultThemeProps();
    // The lists are compared in order, so the default colours rearranged do not count as the
    // default. Theme mode, pure black and text scale play no part.
    return theme.primaryColor() == fallbackColor && theme.primaryColors().items() == defaults.primaryColors().items()
           && theme.schemeVariant() == defaults.schemeVariant();
}

models::ThemeProps PrimaryColorList::withoutColor(const models::ThemeProps &theme, qint64 color)
{
    std::vector<qint64> colors = theme.primaryColors().toVector();
    const auto found = std::find(colors.begin(), colors.end(), color);
    if (found != colors.end()) {
        colors.erase(found);
    }
    std::optional<qint64> primary = theme.primaryColor();
    if (primary == color) {
        // Searched after the erase, so removing a selected `fallbackColor` selects the system
        // colour unless the list held a second copy of it.
        const bool fallbackListed = std::find(colors.begin(), colors.end(), fallbackColor) != colors.end();
        primary = fallbackListed ? std::optional<qint64>(fallbackColor) : std::nullopt;
    }
    return theme.copyWith({.primaryColor = primary, .primaryColors = models::ImmutableList<qint64>(colors)});
}

int PrimaryColorList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_shown.size()) + 1;
}

std::optional<qint64> PrimaryColorList::_colorAt(int row) const
{
    // Row 0 and rows out of range both give no colour, so a caller passing a bad row gets the
    // effect of the system cell.
    if (row <= 0 || row > static_cast<int>(_shown.size())) {
        return std::nullopt;
    }
    return _shown.at(static_cast<std::size_t>(row - 1));
}

QVariant PrimaryColorList::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const std::optional<qint64> color = _colorAt(index.row());
    switch (role) {
    case ColorRole:
        return color ? QColor::fromRgba(static_cast<QRgb>(*color)) : QColor(Qt::transparent);
    case IsSystemRole:
        return index.row() == 0;
    case SelectedRole:
        // With no primary colour set, both sides are empty and compare equal, which makes row 0
        // the selected cell.
        return _theme.value().primaryColor() == color;
    case MarkedRole:
        // The check for a value is needed because row 0 has no colour and would otherwise equal an
        // empty `_marked`.
        return color.has_value() && _marked == color;
    default:
        return {};
    }
}

QHash<int, QByteArray> PrimaryColorList::roleNames() const
{
    return {{ColorRole, "color"}, {IsSystemRole, "isSystem"}, {SelectedRole, "selected"}, {MarkedRole, "marked"}};
}

void PrimaryColorList::setWidth(double width)
{
    if (_width != width) {
        _width = width;
        Q_EMIT layoutChanged();
    }
}

QString PrimaryColorList::schemeVariant() const
{
    return enumName(_theme.value().schemeVariant());
}

QStringList PrimaryColorList::schemeVariants()
{
    QStringList names;
    for (const DynamicSchemeVariant variant : enumValues<DynamicSchemeVariant>()) {
        names.append(enumName(variant));
    }
    return names;
}

void PrimaryColorList::_themeChanged()
{
    const std::vector<qint64> &next = _theme.value().primaryColors().items();
    // Only a changed list needs a reset, which makes views rebuild their cells. Otherwise the
    // selection may have moved, so just that role is refreshed; row 0 always exists, which keeps
    // the range valid.
    if (next != _shown) {
        beginResetModel();
        _shown = next;
        endResetModel();
    } else {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    }
    Q_EMIT themeChanged();
}

void PrimaryColorList::_write(const models::ThemeProps &theme)
{
    // The stored record is replaced whole, whatever it holds, so callers must pass a full theme
    // derived from `_theme.value()`.
    providers::notifier(providers::themeSettingProvider)->updateState([&theme](const models::ThemeProps &) {
        return theme;
    });
}

void PrimaryColorList::select(int row)
{
    unmark();
    const std::optional<qint64> color = _colorAt(row);
    _write(_theme.value().copyWith({.primaryColor = color}));
}

void PrimaryColorList::mark(int row)
{
    // Row 0 yields no colour, which is how unmark clears the mark through this same path and its
    // signals.
    const std::optional<qint64> color = _colorAt(row);
    if (_marked == color) {
        return;
    }
    _marked = color;
    Q_EMIT markedChanged();
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {MarkedRole});
}

void PrimaryColorList::unmark()
{
    mark(0);
}

void PrimaryColorList::removeMarked()
{
    if (!_marked) {
        return;
    }
    // Copied first, because unmark empties `_marked`.
    const qint64 color = *_marked;
    unmark();
    _write(withoutColor(_theme.value(), color));
}

bool PrimaryColorList::add(const QColor &color)
{
    // The picked alpha is dropped and full alpha put in: 0x80112233 becomes 0xFF112233.
    const qint64 value = static_cast<qint64>(color.rgba() & 0x00FFFFFFu) | opaque;
    const auto &colors = _theme.value().primaryColors();
    // Stored colours are made opaque for the comparison too, so one that differs from the new
    // colour only in alpha counts as already listed.
    const bool listed = std::any_of(colors.begin(), colors.end(),
                                    [value](qint64 listedColor) { return (listedColor | opaque) == value; });
    if (listed) {
        return false;
    }
    _write(_theme.value().copyWith({.primaryColors = colors.appended(value)}));
    return true;
}

void PrimaryColorList::reset()
{
    const models::ThemeProps &defaults = models::defaultThemeProps();
    _write(_theme.value().copyWith({.primaryColor = defaults.primaryColor(),
                                    .primaryColors = defaults.primaryColors(),
                                    .schemeVariant = defaults.schemeVariant()}));
}

QString PrimaryColorList::scaleText(double scale)
{
    // Rounding matters because 1.15 * 100 comes out just below 115 in binary floating point, and a
    // plain cast would show 114%.
    return QString::number(static_cast<qint64>(std::round(scale * 100))) + u'%';
}

QString PrimaryColorList::hexText(const QColor &color)
{
    // The padding keeps leading zeros: a pure blue of 10 is "a" in base 16 and becomes "#00000A".
    return u'#' + QString::number(color.rgb() & 0x00FFFFFFu, 16).rightJustified(6, u'0').toUpper();
}

QColor PrimaryColorList::paletteStart() const
{
    const qint64 color = _theme.value().primaryColor().value_or(fallbackColor);
    return QColor::fromRgba(static_cast<QRgb>(color) | 0xFF000000u);
}

void PrimaryColorList::setSchemeVariant(const QString &variant)
{
    // An unknown name gives no value and leaves the theme as it is.
    if (const std::optional<DynamicSchemeVariant> value = enumFromName<DynamicSchemeVariant>(variant)) {
        _write(_theme.value().copyWith({.schemeVariant = *value}));
    }
}

} // namespace app
