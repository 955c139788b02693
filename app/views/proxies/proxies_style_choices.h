#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include "models/config.h"
#include "providers/property_value.h"
#include "qel_export.h"

namespace app {

// One section of the proxies page's style sheet: the choices of one field
// of the stored style (0 layout type, 1 sort, 2 density, 3 card size, 4 the
// group icon style, which shows only for the list layout), in the field's
// order. Roles: `value` (the name as stored), `label` (its text key),
// `icon` (a glyph name, empty for text cards) and `isChosen`. Choosing a
// row stores that one field at once.
class QEL_EXPORT ProxiesStyleChoices : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ProxiesStyleChoices)

    Q_PROPERTY(int section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(int sectionCount READ sectionCount CONSTANT)
    // The field's name in the stored style ("type", "sortType", ...).
    Q_PROPERTY(QString field READ field NOTIFY sectionChanged)
    // The section's title key.
    Q_PROPERTY(QString title READ title NOTIFY sectionChanged)
    // Cards with an icon (else text cards).
    Q_PROPERTY(bool isInfo READ isInfo NOTIFY sectionChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY shownChanged)

public:
    enum Role {
        ValueRole = Qt::UserRole + 1,
        LabelRole,
        IconRole,
        IsChosenRole,
    };
    Q_ENUM(Role)

    explicit ProxiesStyleChoices(QObject *parent = nullptr);
    ~ProxiesStyleChoices() override;

    [[nodiscard]] int section() const { return _section; }
    void setSection(int section);
    [[nodiscard]] static int sectionCount();
    [[nodiscard]] QString field() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool isInfo() const;
    [[nodiscard]] bool isShown() const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Stores the row's value as the section's field; nothing for a row
    // outside the section.
    Q_INVOKABLE void choose(int row);

Q_SIGNALS:
    void sectionChanged();
    void shownChanged();

private:
    [[nodiscard]] int _chosenRow() const;
    void _styleChanged();

    int _section = 0;
    int _chosen = -1;
    bool _shown = true;
    providers::PropertyValue<models::ProxiesStyle> _style;
};

} // namespace app
