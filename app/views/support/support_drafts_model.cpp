/*
 * Turns the pending attachments into rows that a QML view reads by role. Each setDrafts call
 * builds the complete row list anew and hands it to the keyed rows, from which rowCount and data
 * then answer.
 */
#include "support_drafts_model.h"

namespace app {

SupportDraftsModel::SupportDraftsModel(QObject *parent) : QAbstractListModel(parent) { }

void SupportDraftsModel::setDrafts(const QList<pannel::support::PendingAttachmentPtr> &drafts)
{
    QList<Row> rows;
    rows.reserve(drafts.size());
    for (const auto &attachment : drafts) {
        rows.append({attachment->localId, SupportDraftItem(*attachment)});
    }
    const int before = count();
    _rows.replace(this, std::move(rows));
    // Bindings on count wake only when the number changes: a progress update on 2 drafts emits
    // nothing here, a third draft emits once.
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

int SupportDraftsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SupportDraftsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row &row = _rows.rows().at(index.row());
    switch (role) {
    case DraftRole:
        return QVariant::fromValue(row.draft);
    case LocalIdRole:
    case Qt::DisplayRole:
        return row.key;
    default:
        return {};
    }
}

QHash<int, QByteArray> SupportDraftsModel::roleNames() const
{
    return {{DraftRole, "draft"}, {LocalIdRole, "localId"}};
}

} // namespace app
