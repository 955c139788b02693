/*
 * Decides whether a changed setup state calls for a new setup, and builds messages under a fresh
 * id.
 */
#include "models/selector.h"

#include "common/utils.h"

namespace models {

bool SetupState::needSetup(const std::optional<SetupState> &lastState) const
{
    if (!lastState) {
        return true;
    }
    const SetupState &last = *lastState;
    if (_profileId != last._profileId || _profileLastUpdateDate != last._profileLastUpdateDate) {
        return true;
    }
    // With the type unchanged, only the content that type uses counts: an edited script is ignored
    // while the added rules are in use. With the type changed, a difference in either content
    // counts.
    if (_overwriteType == last._overwriteType) {
        if (_overwriteType == OverwriteType::script ? _scriptContent != last._scriptContent
                                                    : _addedRules != last._addedRules) {
            return true;
        }
    } else if (_addedRules != last._addedRules || _scriptContent != last._scriptContent) {
        // A change of the overwrite type alone is no reason.
        return true;
    }
    if (_overrideDns != last._overrideDns) {
        return true;
    }
    // Both flags are equal here, so DNS edits count only while the override is on.
    return _overrideDns && _dns != last._dns;
}

CommonMessage CommonMessage::create(const QString &text, std::optional<MessageAction> actionState)
{
    return CommonMessage(common::Utils::uuidV4(), text, {.actionState = std::move(actionState)});
}

} // namespace models
