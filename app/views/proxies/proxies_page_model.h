#pragma once

// The proxies page's own state: whether the running core reports outside
// providers (the menu's "Providers" entry), whether the tab layout is chosen,
// and the moment the user leaves the page (the search is left then).

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include "providers/property_value.h"

namespace app {

class ProxiesPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ProxiesPageModel)
    Q_PROPERTY(bool hasProviders READ hasProviders NOTIFY hasProvidersChanged)
    Q_PROPERTY(bool isTab READ isTab NOTIFY isTabChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)

public:
    explicit ProxiesPageModel(QObject *parent = nullptr);
    ~ProxiesPageModel() override;

    [[nodiscard]] bool hasProviders() const { return _hasProviders.value(); }
    [[nodiscard]] bool isTab() const { return _isTab.value(); }
    // No group is displayed (no groups, the direct mode, or a search
    // that no proxy name matches).
    [[nodiscard]] bool isEmpty() const { return _isEmpty.value(); }

Q_SIGNALS:
    void hasProvidersChanged();
    void isTabChanged();
    void isEmptyChanged();
    // The current page is no longer the proxies page.
    void pageLeft();

private:
    providers::PropertyValue<bool> _hasProviders;
    providers::PropertyValue<bool> _isTab;
    providers::PropertyValue<bool> _isEmpty;
    providers::PropertyValue<bool> _isCurrent;
};

} // namespace app
