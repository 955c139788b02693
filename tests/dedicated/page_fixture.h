#pragma once

#include <functional>
#include <memory>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QTimer>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include "common/future_ext.h"
#include "dedicated_fixture.h"
#include "pannel/dedicated/dedicated_page_context.h"

namespace dedicated_testing {

// A navigator that records what the pages push and pop.
class RecordingNavigator final : public pannel::Navigator
{
public:
    void push(const QString &routeName, const QVariantMap &arguments) override
    {
        pushed.append({routeName, arguments});
        stack.append(routeName);
    }
    void pop() override
    {
        ++pops;
        if (!stack.isEmpty()) {
            stack.removeLast();
        }
    }
    [[nodiscard]] bool canPop() const override { return !stack.isEmpty(); }
    [[nodiscard]] QString topRouteName() const override { return stack.isEmpty() ? QString() : stack.last(); }
    void popToFirst() override { stack.clear(); }

    [[nodiscard]] QStringList routes() const
    {
        QStringList names;
        for (const auto &[name, arguments] : pushed) {
            names.append(name);
        }
        return names;
    }

    QList<std::pair<QString, QVariantMap>> pushed;
    QStringList stack;
    int pops = 0;
};

class FakeDialogHandle final : public pannel::DialogHandle
{
public:
    void close() override { _done.complete({}); }
    QCoro::Task<void> closed() override { co_await _done.future(); }
    [[nodiscard]] bool isClosed() const { return _done.isCompleted(); }

private:
    common::Completer<common::Unit> _done;
};

// Dialogs that record what is shown; a test answers a dialog from
// `onShow`, which runs once the page got its handle.
class ScriptedDialogs final : public pannel::DialogService
{
public:
    using Answer = std::function<void(const QString &name, QObject *model, FakeDialogHandle &handle)>;

    std::shared_ptr<pannel::DialogHandle> showModal(const QString &dialogName, QObject *model) override
    {
        auto handle = std::make_shared<FakeDialogHandle>();
        shown.append(dialogName);
        models.append(model);
        handles.append(handle);
        if (onShow) {
            QTimer::singleShot(0, [answer = onShow, dialogName, model, handle] { answer(dialogName, model, *handle); });
        }
        return handle;
    }

    QStringList shown;
    QList<QObject *> models;
    QList<std::shared_ptr<FakeDialogHandle>> handles;
    Answer onShow;
};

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
