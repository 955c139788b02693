#pragma once

// A pool of delegates for a view that draws only what meets its viewport.
// Each row is a slot that shows one entry of the view's own model, or none
// (`used` false, hidden). Entries that come into view take the slots that
// others left, and slots are added only when none is free, so scrolling
// rebinds delegates instead of making new ones. A slot handed to another
// entry reports `moving` while its data changes, so its delegate shows the
// new entry at once instead of animating the change.

#include <cstddef>
#include <functional>
#include <vector>

#include <QtCore/QAbstractListModel>
#include <QtCore/QByteArray>
#include <QtCore/QHash>

namespace app {

class DelegateSlots : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DelegateSlots)

public:
    enum Role {
        UsedRole = Qt::UserRole + 200,
        EntryRole,
        MovingRole,
    };

    struct Source
    {
        // The entry's data for a role.
        std::function<QVariant(std::size_t entry, int role)> data;
        // What a slot showing nothing gives for a role.
        std::function<QVariant(int role)> empty;
        // Whether this pool shows the entry; every entry when unset.
        std::function<bool(std::size_t entry)> wants;
        // The entries' role names.
        std::function<QHash<int, QByteArray>()> roleNames;
    };

    DelegateSlots(Source source, QObject *parent);
    ~DelegateSlots() override;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The entry the slot shows, below 0 for none.
    [[nodiscard]] std::ptrdiff_t entryOf(int slot) const { return _entryOf[static_cast<std::size_t>(slot)]; }
    // The slot showing the entry, -1 for none.
    [[nodiscard]] int slotOf(std::size_t entry) const;
    // Hands the entries [first, last) that this pool shows to slots; those
    // already shown keep theirs. `entries` is how many the model holds.
    void assign(std::size_t first, std::size_t last, std::size_t entries);
    // The entries were made anew: every slot is free for them, and those not
    // given one at the next `assign` are hidden then.
    void release();
    // The entry's data changed in these roles (none: all).
    void entryChanged(std::size_t entry, const QList<int> &roles);
    // These roles changed for every slot.
    void allChanged(const QList<int> &roles);

private:
    void _show(std::size_t slot, std::size_t entry);

    Source _source;
    // Slot to entry (below 0 for none), and entry to slot (-1 for none).
    std::vector<std::ptrdiff_t> _entryOf;
    std::vector<int> _slotOf;
    std::ptrdiff_t _moving = -1;
};

} // namespace app
