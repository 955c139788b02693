#pragma once

#include <optional>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include "models/config.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// The colour grid of the theme page (not the theme's own colours): the
// system colour first, then the stored colours in order (roles `color`,
// invalid for the system cell, `isSystem`, `selected`, `marked`), the
// grid's columns and cell size for the width it gets, the colour marked for
// removal, and the writes of the colour section.
class QEL_EXPORT PrimaryColorList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(PrimaryColorList)

    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(double cellSize READ cellSize NOTIFY layoutChanged)
    Q_PROPERTY(bool isRemoving READ isRemoving NOTIFY markedChanged)
    // The colour part is at its defaults (no reset offered).
    Q_PROPERTY(bool isDefault READ isDefault NOTIFY themeChanged)
    Q_PROPERTY(QString schemeVariant READ schemeVariant NOTIFY themeChanged)
    Q_PROPERTY(QStringList schemeVariants READ schemeVariants CONSTANT)
    Q_PROPERTY(QColor paletteStart READ paletteStart NOTIFY themeChanged)

public:
    enum Role {
        ColorRole = Qt::UserRole + 1,
        IsSystemRole,
        SelectedRole,
        MarkedRole,
    };
    Q_ENUM(Role)

    static constexpr double spacing = 16;
    static constexpr double minCell = 96;
    static constexpr qint64 fallbackColor = 0xFFD8C0C3;

    explicit PrimaryColorList(QObject *parent = nullptr);
    ~PrimaryColorList() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] double width() const { return _width; }
    void setWidth(double width);
    [[nodiscard]] int columns() const { return columnsFor(_width); }
    [[nodiscard]] double cellSize() const { return cellSizeFor(_width); }
    [[nodiscard]] bool isRemoving() const { return _marked.has_value(); }
    [[nodiscard]] bool isDefault() const { return isDefaultTheme(_theme.value()); }
    [[nodiscard]] QString schemeVariant() const;
    [[nodiscard]] static QStringList schemeVariants();

    // max(3, ceil(W / 96)) columns of (W - 16 (columns - 1)) / columns.
    [[nodiscard]] static int columnsFor(double width);
    [[nodiscard]] static double cellSizeFor(double width);
    [[nodiscard]] static bool isDefaultTheme(const models::ThemeProps &theme);
    // The theme after removing `color`: the first occurrence leaves the
    // list; a selected colour falls back to 0xFFD8C0C3 while the list still
    // holds it, else to the system colour.
    [[nodiscard]] static models::ThemeProps withoutColor(const models::ThemeProps &theme, qint64 color);

    // The cell's colour becomes the primary colour (none for the system
    // cell); removal mode ends.
    Q_INVOKABLE void select(int row);
    // Marks the cell's colour for removal (the system cell marks nothing).
    Q_INVOKABLE void mark(int row);
    Q_INVOKABLE void unmark();
    // Removes the marked colour.
    Q_INVOKABLE void removeMarked();
    // Appends the colour made opaque; false (nothing written) when the list
    // already holds it.
    Q_INVOKABLE bool add(const QColor &color);
    // Primary colour, colour list and variant back to their defaults.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void setSchemeVariant(const QString &variant);
    // The text scale as a percentage, rounded half away from zero ("100%").
    Q_INVOKABLE static QString scaleText(double scale);
    // "#" and six upper-case hex digits of red, green and blue.
    Q_INVOKABLE static QString hexText(const QColor &color);
    // The colour the palette dialog starts from: the primary colour, else
    // the fallback one, opaque.
    [[nodiscard]] QColor paletteStart() const;

Q_SIGNALS:
    void layoutChanged();
    void markedChanged();
    void themeChanged();

private:
    void _themeChanged();
    void _write(const models::ThemeProps &theme);
    [[nodiscard]] std::optional<qint64> _colorAt(int row) const;

    double _width = 0;
    std::optional<qint64> _marked;
    std::vector<qint64> _shown;
    providers::PropertyValue<models::ThemeProps> _theme;
};

} // namespace app
