/*
 * Holds one ColorScheme and exposes its roles to views as read-only QColor properties. Data flows
 * one way: setScheme() replaces the stored scheme and emits notify signals, bindings react by
 * calling the getters, and the getters convert the packed colour on the spot. A role depends on
 * four matching names: the scheme field, the property with its getter, the signal, and the entry
 * in the role list that setScheme() expands. Since the signals carry no values, listeners read the
 * new colour back from the object.
 */
#pragma once

#include <QtCore/QObject>
#include <QtGui/QColor>

#include "common/theme/color_scheme.h"
#include "qel_export.h"

namespace theme {

// The current colour scheme for the views: every role as a colour property
// with its own change signal. setScheme() emits the signals of the roles
// that changed, then schemeChanged().
class QEL_EXPORT ThemeColors : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeColors)

    Q_PROPERTY(bool isDark READ isDark NOTIFY isDarkChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY primaryChanged)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY onPrimaryChanged)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY primaryContainerChanged)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY onPrimaryContainerChanged)
    Q_PROPERTY(QColor primaryFixed READ primaryFixed NOTIFY primaryFixedChanged)
    Q_PROPERTY(QColor primaryFixedDim READ primaryFixedDim NOTIFY primaryFixedDimChanged)
    Q_PROPERTY(QColor onPrimaryFixed READ onPrimaryFixed NOTIFY onPrimaryFixedChanged)
    Q_PROPERTY(QColor onPrimaryFixedVariant READ onPrimaryFixedVariant NOTIFY onPrimaryFixedVariantChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY secondaryChanged)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY onSecondaryChanged)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY secondaryContainerChanged)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY onSecondaryContainerChanged)
    Q_PROPERTY(QColor secondaryFixed READ secondaryFixed NOTIFY secondaryFixedChanged)
    Q_PROPERTY(QColor secondaryFixedDim READ secondaryFixedDim NOTIFY secondaryFixedDimChanged)
    Q_PROPERTY(QColor onSecondaryFixed READ onSecondaryFixed NOTIFY onSecondaryFixedChanged)
    Q_PROPERTY(QColor onSecondaryFixedVariant READ onSecondaryFixedVariant NOTIFY onSecondaryFixedVariantChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY tertiaryChanged)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY onTertiaryChanged)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY tertiaryContainerChanged)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY onTertiaryContainerChanged)
    Q_PROPERTY(QColor tertiaryFixed READ tertiaryFixed NOTIFY tertiaryFixedChanged)
    Q_PROPERTY(QColor tertiaryFixedDim READ tertiaryFixedDim NOTIFY tertiaryFixedDimChanged)
    Q_PROPERTY(QColor onTertiaryFixed READ onTertiaryFixed NOTIFY onTertiaryFixedChanged)
    Q_PROPERTY(QColor onTertiaryFixedVariant READ onTertiaryFixedVariant NOTIFY onTertiaryFixedVariantChanged)
    Q_PROPERTY(QColor error READ error NOTIFY errorChanged)
    Q_PROPERTY(QColor onError READ onError NOTIFY onErrorChanged)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY errorContainerChanged)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY onErrorContainerChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY surfaceChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY onSurfaceChanged)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY surfaceVariantChanged)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY onSurfaceVariantChanged)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim NOTIFY surfaceDimChanged)
    Q_PROPERTY(QColor surfaceBright READ surfaceBright NOTIFY surfaceBrightChanged)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY surfaceContainerLowestChanged)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY surfaceContainerLowChanged)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY surfaceContainerChanged)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY surfaceContainerHighChanged)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY surfaceContainerHighestChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY outlineChanged)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY outlineVariantChanged)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY shadowChanged)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY scrimChanged)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY inverseSurfaceChanged)
    Q_PROPERTY(QColor inverseOnSurface READ inverseOnSurface NOTIFY inverseOnSurfaceChanged)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY inversePrimaryChanged)
    Q_PROPERTY(QColor surfaceTint READ surfaceTint NOTIFY surfaceTintChanged)
    Q_PROPERTY(QColor background READ background NOTIFY backgroundChanged)
    Q_PROPERTY(QColor onBackground READ onBackground NOTIFY onBackgroundChanged)

public:
    // Starts with the light scheme of the fallback seed colour.
    explicit ThemeColors(QObject *parent = nullptr);
    // Stores a copy of the scheme and emits nothing. Calling setScheme() afterwards with an equal
    // scheme is also silent, so a view must read its initial colours itself instead of waiting for
    // a first signal.
    explicit ThemeColors(const ColorScheme &scheme, QObject *parent = nullptr);

    // The reference points at the member that setScheme() overwrites in place. Code that keeps it
    // sees the new scheme after a change, so copy the scheme if the old values are still needed,
    // and don't hold the reference beyond this object's life.
    [[nodiscard]] const ColorScheme &scheme() const { return _scheme; }
    // An equal scheme returns early without signals. Otherwise the new scheme is stored before the
    // first signal goes out, so a slot that reads several roles sees them all from the new scheme,
    // even while other role signals are still pending. The comparison runs against a copy of the
    // old scheme. A role in QEL_THEME_COLOR_ROLES that lacks its signal here fails to compile,
    // while a property left out of that list would not be notified by setScheme().
    void setScheme(const ColorScheme &scheme);

    // Derived from the scheme on each call. There is no separate flag that could drift from it,
    // and setScheme() fires the notify signal when the scheme's brightness differs.
    [[nodiscard]] bool isDark() const { return _scheme.isDark(); }
    // The role getters share one pattern: read the field of the same name and convert it through
    // _color(). They return by value and cache nothing, so a result stays valid after a scheme
    // change but does not follow it. In Material 3, an "on" role is the colour for text and icons
    // drawn on top of the role it names.
    [[nodiscard]] QColor primary() const { return _color(_scheme.primary); }
    [[nodiscard]] QColor onPrimary() const { return _color(_scheme.onPrimary); }
    [[nodiscard]] QColor primaryContainer() const { return _color(_scheme.primaryContainer); }
    [[nodiscard]] QColor onPrimaryContainer() const { return _color(_scheme.onPrimaryContainer); }
    // In Material 3 the fixed roles are meant to look the same in light and dark themes. A change
    // of brightness may therefore leave them equal, and then their signals stay silent although
    // isDarkChanged() fires.
    [[nodiscard]] QColor primaryFixed() const { return _color(_scheme.primaryFixed); }
    [[nodiscard]] QColor primaryFixedDim() const { return _color(_scheme.primaryFixedDim); }
    [[nodiscard]] QColor onPrimaryFixed() const { return _color(_scheme.onPrimaryFixed); }
    [[nodiscard]] QColor onPrimaryFixedVariant() const { return _color(_scheme.onPrimaryFixedVariant); }
    [[nodiscard]] QColor secondary() const { return _color(_scheme.secondary); }
    [[nodiscard]] QColor onSecondary() const { return _color(_scheme.onSecondary); }
    [[nodiscard]] QColor secondaryContainer() const { return _color(_scheme.secondaryContainer); }
    [[nodiscard]] QColor onSecondaryContainer() const { return _color(_scheme.onSecondaryContainer); }
    [[nodiscard]] QColor secondaryFixed() const { return _color(_scheme.secondaryFixed); }
    [[nodiscard]] QColor secondaryFixedDim() const { return _color(_scheme.secondaryFixedDim); }
    [[nodiscard]] QColor onSecondaryFixed() const { return _color(_scheme.onSecondaryFixed); }
    [[nodiscard]] QColor onSecondaryFixedVariant() const { return _color(_scheme.onSecondaryFixedVariant); }
    [[nodiscard]] QColor tertiary() const { return _color(_scheme.tertiary); }
    [[nodiscard]] QColor onTertiary() const { return _color(_scheme.onTertiary); }
    [[nodiscard]] QColor tertiaryContainer() const { return _color(_scheme.tertiaryContainer); }
    [[nodiscard]] QColor onTertiaryContainer() const { return _color(_scheme.onTertiaryContainer); }
    [[nodiscard]] QColor tertiaryFixed() const { return _color(_scheme.tertiaryFixed); }
    [[nodiscard]] QColor tertiaryFixedDim() const { return _color(_scheme.tertiaryFixedDim); }
    [[nodiscard]] QColor onTertiaryFixed() const { return _color(_scheme.onTertiaryFixed); }
    [[nodiscard]] QColor onTertiaryFixedVariant() const { return _color(_scheme.onTertiaryFixedVariant); }
    [[nodiscard]] QColor error() const { return _color(_scheme.error); }
    [[nodiscard]] QColor onError() const { return _color(_scheme.onError); }
    [[nodiscard]] QColor errorContainer() const { return _color(_scheme.errorContainer); }
    [[nodiscard]] QColor onErrorContainer() const { return _color(_scheme.onErrorContainer); }
    // The surface roles are separate fields of the scheme. None is computed here from another, so
    // replacing one colour in a scheme leaves the related ones as they were.
    [[nodiscard]] QColor surface() const { return _color(_scheme.surface); }
    [[nodiscard]] QColor onSurface() const { return _color(_scheme.onSurface); }
    [[nodiscard]] QColor surfaceVariant() const { return _color(_scheme.surfaceVariant); }
    [[nodiscard]] QColor onSurfaceVariant() const { return _color(_scheme.onSurfaceVariant); }
    [[nodiscard]] QColor surfaceDim() const { return _color(_scheme.surfaceDim); }
    [[nodiscard]] QColor surfaceBright() const { return _color(_scheme.surfaceBright); }
    // Material 3 orders the five container surfaces by emphasis, from lowest to highest, to set
    // nested areas apart without shadows.
    [[nodiscard]] QColor surfaceContainerLowest() const { return _color(_scheme.surfaceContainerLowest); }
    [[nodiscard]] QColor surfaceContainerLow() const { return _color(_scheme.surfaceContainerLow); }
    [[nodiscard]] QColor surfaceContainer() const { return _color(_scheme.surfaceContainer); }
    [[nodiscard]] QColor surfaceContainerHigh() const { return _color(_scheme.surfaceContainerHigh); }
    [[nodiscard]] QColor surfaceContainerHighest() const { return _color(_scheme.surfaceContainerHighest); }
    [[nodiscard]] QColor outline() const { return _color(_scheme.outline); }
    [[nodiscard]] QColor outlineVariant() const { return _color(_scheme.outlineVariant); }
    [[nodiscard]] QColor shadow() const { return _color(_scheme.shadow); }
    [[nodiscard]] QColor scrim() const { return _color(_scheme.scrim); }
    // In Material 3 the inverse roles serve elements that stand out against the surrounding theme,
    // such as a snackbar, so they belong together and should not be mixed with the normal surface
    // roles.
    [[nodiscard]] QColor inverseSurface() const { return _color(_scheme.inverseSurface); }
    [[nodiscard]] QColor inverseOnSurface() const { return _color(_scheme.inverseOnSurface); }
    [[nodiscard]] QColor inversePrimary() const { return _color(_scheme.inversePrimary); }
    [[nodiscard]] QColor surfaceTint() const { return _color(_scheme.surfaceTint); }
    [[nodiscard]] QColor background() const { return _color(_scheme.background); }
    [[nodiscard]] QColor onBackground() const { return _color(_scheme.onBackground); }

Q_SIGNALS:
    // Emitted once per effective setScheme() call, after the signals of the changed roles. Code
    // that rebuilds something from many colours should listen to this one, as it then runs once
    // instead of once for each changed role.
    void schemeChanged();
    // Comes before the role signals when the brightness changed. The new scheme is already stored
    // by then, so colours read in a slot are the new ones.
    void isDarkChanged();
    // The role signals are emitted by a macro that pastes "Changed" onto the role name, so
    // renaming a signal means renaming its role as well. Each fires only if its own field differs:
    // going from one scheme to another that changes just primary emits primaryChanged() and then
    // schemeChanged().
    void primaryChanged();
    void onPrimaryChanged();
    void primaryContainerChanged();
    void onPrimaryContainerChanged();
    void primaryFixedChanged();
    void primaryFixedDimChanged();
    void onPrimaryFixedChanged();
    void onPrimaryFixedVariantChanged();
    void secondaryChanged();
    void onSecondaryChanged();
    void secondaryContainerChanged();
    void onSecondaryContainerChanged();
    void secondaryFixedChanged();
    void secondaryFixedDimChanged();
    void onSecondaryFixedChanged();
    void onSecondaryFixedVariantChanged();
    void tertiaryChanged();
    void onTertiaryChanged();
    void tertiaryContainerChanged();
    void onTertiaryContainerChanged();
    void tertiaryFixedChanged();
    void tertiaryFixedDimChanged();
    void onTertiaryFixedChanged();
    void onTertiaryFixedVariantChanged();
    void errorChanged();
    void onErrorChanged();
    void errorContainerChanged();
    void onErrorContainerChanged();
    void surfaceChanged();
    void onSurfaceChanged();
    void surfaceVariantChanged();
    void onSurfaceVariantChanged();
    void surfaceDimChanged();
    void surfaceBrightChanged();
    void surfaceContainerLowestChanged();
    void surfaceContainerLowChanged();
    void surfaceContainerChanged();
    void surfaceContainerHighChanged();
    void surfaceContainerHighestChanged();
    void outlineChanged();
    void outlineVariantChanged();
    void shadowChanged();
    void scrimChanged();
    void inverseSurfaceChanged();
    void inverseOnSurfaceChanged();
    void inversePrimaryChanged();
    void surfaceTintChanged();
    void backgroundChanged();
    void onBackgroundChanged();

private:
    // Argb is read as a QRgb, with alpha in the top byte. fromRgba() keeps that alpha, whereas the
    // QColor constructor taking a QRgb ignores it: 0x80FF0000 gives red with an alpha of 128 here,
    // not opaque red.
    [[nodiscard]] static QColor _color(Argb argb) { return QColor::fromRgba(argb); }

    // The single source for the getters above. Write it only through setScheme() once the object
    // is built, because a direct assignment would leave bindings showing the old colours.
    ColorScheme _scheme;
};

} // namespace theme
