/*
 * Builds a colour scheme from a seed, a variant and a brightness. Each setter ignores an unchanged
 * value, otherwise rebuilds the scheme and then emits the one shared signal, so listeners find the
 * new colours in place. The ThemeColors object stays the same throughout; just its scheme is
 * replaced.
 */
#include "widgets/items/scheme_colors.h"

#include "common/theme/system_color.h"

namespace widgets {

SchemeColors::SchemeColors(QObject *parent) : QObject(parent)
{
    // The seed starts out invalid, so the first scheme comes from the system's colour.
    _rebuild();
}

void SchemeColors::setSeed(const QColor &seed)
{
    if (_seed == seed) {
        return;
    }
    _seed = seed;
    _rebuild();
    Q_EMIT inputsChanged();
}

QString SchemeColors::variant() const
{
    const auto name = theme::schemeVariantName(_variant);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

void SchemeColors::setVariant(const QString &variant)
{
    const auto parsed = theme::schemeVariantFromName(variant.toStdString());
    // An unknown name is ignored and the present variant stays, without a signal.
    if (!parsed || *parsed == _variant) {
        return;
    }
    _variant = *parsed;
    _rebuild();
    Q_EMIT inputsChanged();
}

void SchemeColors::setDark(bool dark)
{
    if (_dark == dark) {
        return;
    }
    _dark = dark;
    _rebuild();
    Q_EMIT inputsChanged();
}

void SchemeColors::_rebuild()
{
    theme::SeedSources sources;
    sources.ignoreConfig = true;
    if (_seed.isValid()) {
        sources.color = _seed.rgba();
    } else {
        sources.system = theme::readSystemDynamicColor();
    }
    _colors.setScheme(
        theme::genColorScheme(_dark ? theme::Brightness::dark : theme::Brightness::light, sources, _variant));
}

} // namespace widgets
