#pragma once

// Runtime records of the running core (groups, traffic, connections, log
// lines), the stored backup account, shortcuts and scripts, and the records
// that only views use.

#include <functional>
#include <optional>
#include <vector>

#include "common/scoped_hook.h"
#include "models/generated/common.h"
#include "models/record_support.h"

namespace models {

namespace GroupsExt {
// The first group with the name, or none.
[[nodiscard]] std::optional<Group> getGroup(const ImmutableList<Group> &groups, const QString &groupName);
} // namespace GroupsExt

namespace ScriptsExt {
// The first script with the id; none for no id.
[[nodiscard]] std::optional<Script> get(const ImmutableList<Script> &scripts, const std::optional<QString> &id);
} // namespace ScriptsExt

// The local time now as "yyyy-MM-dd HH:mm:ss", read through the scheduler.
[[nodiscard]] QString logTimestampNow();

// Where a DAV read without a "password" key finds its password: the reader a
// ScopedDavPasswordReader installs for its lifetime. Without one, or when it
// has no entry, the password is empty.
using DavPasswordReader = std::function<std::optional<QString>()>;
class ScopedDavPasswordReader : common::ScopedHook<DavPasswordReader>
{
public:
    explicit ScopedDavPasswordReader(DavPasswordReader reader);
};
// The DAV as read, with the stored password when the document had none.
[[nodiscard]] DAV davWithStoredPassword(DAV dav);

// One entry of a popup menu: without an action it is shown dimmed and does
// nothing; sub-items make it the opener of a sub-menu. A plain value.
struct PopupMenuItemData
{
    QString label;
    std::function<void()> onPressed;
    std::optional<QString> icon;
    bool danger = false;
    std::vector<PopupMenuItemData> subItems;
};

} // namespace models
