#pragma once

#include <functional>
#include <memory>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QTimer>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include "common/future_ext.h"
#include "dedicated_fixture.h"
#include "page_seams_fakes.h"
#include "pannel/dedicated/dedicated_page_context.h"

namespace dedicated_testing {

using testing_support::FakeDialogHandle;
using testing_support::RecordingNavigator;
using testing_support::ScriptedDialogs;

// A page model test: the dedicated test with a navigator and dialogs.
class PageTest : public DedicatedTest
{
protected:
    pannel::dedicated::DedicatedPageContext context() { return {navigator, dialogs, page}; }

    // Runs a task of a page model to its end, moving no virtual time.
    template<typename T>
    void finish(QCoro::Task<T> task)
    {
        run(std::move(task));
        settle();
    }

    std::shared_ptr<RecordingNavigator> navigator = std::make_shared<RecordingNavigator>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    pannel::PageLifetime page;
    QStringList messages;
};

} // namespace dedicated_testing
