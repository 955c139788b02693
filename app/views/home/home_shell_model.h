#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

#include "models/config.h"
#include "models/selector.h"
#include "providers/property_value.h"

namespace app {

// The home shell's navigation: the entries of the current view mode as a
// list (the label's text key, icon, page builder, whether the page stays
// alive, its `Page` value), the entry marked in the bar or rail, the page
// the page view shows and how it gets there, and the rail's settings.
//
// The page view moves only through `pageRequested`: when the current page
// changes it goes to that page's position (animated in the mobile view
// with page animations on, a jump otherwise); when the number of entries
// changes it jumps to the current page's new position. When the number of
// entries changes, the rows of the entries that left are removed and those
// of new entries inserted; the others stay, with their pages. When the page shown leaves the
// list (the referral page after signing out), the shell goes to the
// dashboard, so the page shown, the marked entry and the current page agree.
class HomeShellModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(HomeShellModel)

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(QString shownLabel READ shownLabel NOTIFY shownLabelChanged)
    Q_PROPERTY(bool isMobile READ isMobile NOTIFY isMobileChanged)
    Q_PROPERTY(bool showLabel READ showLabel NOTIFY settingsChanged)
    Q_PROPERTY(bool isAnimateToPage READ isAnimateToPage NOTIFY settingsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QStringList allBuilders READ allBuilders CONSTANT)

public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        IconRole,
        BuilderRole,
        KeepRole,
        PageRole,
    };
    Q_ENUM(Role)

    explicit HomeShellModel(QObject *parent = nullptr);
    ~HomeShellModel() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(_items.size()); }
    [[nodiscard]] int currentIndex() const { return _currentIndex; }
    // The position the page view stands at.
    [[nodiscard]] int pageIndex() const { return _pageIndex; }
    // The label (its `label` role) of the page the page view shows.
    [[nodiscard]] QString shownLabel() const;
    [[nodiscard]] bool isMobile() const { return _isMobile.value(); }
    [[nodiscard]] bool showLabel() const { return _appSetting.value().showLabel(); }
    [[nodiscard]] bool isAnimateToPage() const { return _appSetting.value().isAnimateToPage(); }
    [[nodiscard]] bool loading() const { return _loading.value(); }
    // The builder of every entry the page list can hold.
    [[nodiscard]] QStringList allBuilders() const;

    // An entry of the bar or rail was chosen.
    Q_INVOKABLE void choose(int index);
    // Flips the rail labels, keeping every other setting.
    Q_INVOKABLE void toggleLabels();
    // The width the rail takes; ignored in the mobile view.
    Q_INVOKABLE void setSideWidth(double width);

Q_SIGNALS:
    void countChanged();
    void currentIndexChanged();
    void pageIndexChanged();
    void shownLabelChanged();
    void isMobileChanged();
    void settingsChanged();
    void loadingChanged();
    // The page view goes to `index`, animated or by a jump.
    void pageRequested(int index, bool animated);

private:
    void _navigationChanged();
    void _toPage(PageLabel label, bool forced);
    // Into `next`, row by row: rows of labels that left are removed, rows
    // of new labels inserted.
    void _moveRows(std::vector<models::NavigationItem> next);
    void _setShownLabel(PageLabel label);
    [[nodiscard]] int _positionOf(PageLabel label) const;

    std::vector<models::NavigationItem> _items;
    PageLabel _shownLabel = PageLabel::dashboard;
    int _currentIndex = 0;
    int _pageIndex = 0;
    providers::PropertyValue<models::NavigationState> _navigation;
    providers::PropertyValue<bool> _isMobile;
    providers::PropertyValue<models::AppSettingProps> _appSetting;
    providers::PropertyValue<bool> _loading;
};

} // namespace app
