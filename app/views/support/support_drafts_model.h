#pragma once

#include <QtCore/QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include "keyed_rows.h"
#include "pannel/support/support_pending.h"
#include "qel_export.h"
#include "support_items.h"

namespace app {

// The draft attachments of the message being written, keyed by local id:
// a progress tick changes one row.
// Not final: its QML registration derives from it.
class QEL_EXPORT SupportDraftsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the chat page's model")
    Q_DISABLE_COPY_MOVE(SupportDraftsModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        DraftRole = Qt::UserRole + 1,
        LocalIdRole,
    };
    Q_ENUM(Role)

    struct Row
    {
        QString key;
        SupportDraftItem draft;

        bool operator==(const Row &) const = default;
    };

    explicit SupportDraftsModel(QObject *parent = nullptr);

    void setDrafts(const QList<pannel::support::PendingAttachmentPtr> &drafts);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return int(_rows.size()); }

Q_SIGNALS:
    void countChanged();

private:
    template<typename>
    friend class support_views::KeyedRows;

    support_views::KeyedRows<Row> _rows;
};

} // namespace app
