/*
 * Picks the view mode from the view's width alone: 600 is still mobile and 840 still laptop.
 */
#include "models/state.h"

namespace models {

ViewMode AppState::viewMode() const
{
    const double width = _viewSize.width();
    if (width <= 600) {
        return ViewMode::mobile;
    }
    if (width <= 840) {
        return ViewMode::laptop;
    }
    return ViewMode::desktop;
}

} // namespace models
