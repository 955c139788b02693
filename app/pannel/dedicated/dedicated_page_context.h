#pragma once

#include <utility>

#include <QtCore/QPointer>

#include <qcoro/qcorotask.h>

#include "pannel/page_seams.h"

namespace pannel::dedicated {

// What a dedicated page model reaches outside itself: the seams every
// account and store page has. The model ends the lifetime when it goes;
// every step after a wait checks it.
using DedicatedPageContext = PageSeams;

// A page model's step as a task: the static step gets the model weakly and
// the page's lifetime (after each wait either may be gone) and its own
// arguments. Each model's `xTask()` is this over its `_x`, and `x()` runs
// that task without waiting (a tap).
template<typename Model, typename Result, typename... Params, typename... Args>
[[nodiscard]] QCoro::Task<Result> pageStep(Model *model, const PageLifetime &page,
                                           QCoro::Task<Result> (*step)(QPointer<Model>, PageLifetime, Params...),
                                           Args &&...args)
{
    return step(QPointer<Model>(model), page, std::forward<Args>(args)...);
}

} // namespace pannel::dedicated
