#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

namespace widgets::geometry {

// The entries of a list editor (texts) or a map editor (key and value) with
// their own selection, so every page opens with nothing selected. Rows are
// selected, edited and deleted by a row id of their own, never by value: with
// a duplicate in a stored list, deleting one removes that row only.
class EditorModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorModel)

    Q_PROPERTY(bool keyed READ keyed WRITE setKeyed NOTIFY keyedChanged)
    Q_PROPERTY(QStringList values READ values WRITE setValues NOTIFY entriesChanged)
    Q_PROPERTY(QVariantList entries READ entries WRITE setEntries NOTIFY entriesChanged)
    Q_PROPERTY(int count READ count NOTIFY entriesChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool isSelecting READ isSelecting NOTIFY selectionChanged)
    Q_PROPERTY(bool isChanged READ isChanged NOTIFY entriesChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        ValueRole,
        RowIdRole,
        SelectedRole,
        FirstRole,
        LastRole,
    };
    Q_ENUM(Role)

    explicit EditorModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] bool keyed() const { return _keyed; }
    void setKeyed(bool keyed);
    // The first list or map given is also what Reset returns to.
    [[nodiscard]] QStringList values() const;
    void setValues(const QStringList &values);
    // A map as a list of [key, value] pairs, in order.
    [[nodiscard]] QVariantList entries() const;
    void setEntries(const QVariantList &entries);

    [[nodiscard]] int count() const { return int(_rows.size()); }
    [[nodiscard]] int selectedCount() const { return int(_selection.size()); }
    [[nodiscard]] bool isSelecting() const { return !_selection.isEmpty(); }
    // The entries differ from those the page opened with, in order.
    [[nodiscard]] bool isChanged() const;

    Q_INVOKABLE void toggleSelected(int row);
    // Everything, or nothing when everything is selected already.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void deleteSelected();
    // A drag from `from` dropped before the row at `to` (a list's insertion
    // index: moving down counts the row itself, so one less).
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void add(const QString &key, const QString &value);
    Q_INVOKABLE void edit(int row, const QString &key, const QString &value);
    Q_INVOKABLE void reset();
    // No other row has this value (list) or key (map); the row being edited
    // (−1 for a new one) may keep its own.
    Q_INVOKABLE bool isUnique(const QString &text, int editingRow) const;

Q_SIGNALS:
    void keyedChanged();
    void entriesChanged();
    void selectionChanged();

private:
    struct Row
    {
        quint64 id = 0;
        QString key;
        QString value;
    };
    using Entries = QList<std::pair<QString, QString>>;

    void _setAll(const Entries &entries, bool asOrigin);
    [[nodiscard]] Entries _current() const;
    [[nodiscard]] const QString &_identity(const Row &row) const { return _keyed ? row.key : row.value; }
    void _refreshEnds(int firstBefore, int lastBefore);
    void _setSelection(QSet<quint64> selection);

    bool _keyed = false;
    bool _hasOrigin = false;
    quint64 _nextId = 1;
    QList<Row> _rows;
    Entries _origin;
    QSet<quint64> _selection;
};

} // namespace widgets::geometry
