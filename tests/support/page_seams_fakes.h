#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>

#include "common/future_ext.h"
#include "pannel/page_seams.h"

namespace testing_support {

// A navigator that records what the pages push and pop. A page pushed with
// pushAndWait is waited for until it is popped.
class RecordingNavigator final : public pannel::Navigator
{
public:
    void push(const QString &routeName, const QVariantMap &arguments) override
    {
        pushed.append({routeName, arguments});
        stack.append(routeName);
        _gone.append(common::Completer<common::Unit>());
    }
    QCoro::Task<void> pushAndWait(QString routeName, QVariantMap arguments) override
    {
        push(routeName, arguments);
        const common::Completer<common::Unit> gone = _gone.last();
        co_await gone.future();
    }
    void pop() override
    {
        ++pops;
        if (!stack.isEmpty()) {
            stack.removeLast();
            _gone.takeLast().safeComplete();
        }
    }
    [[nodiscard]] bool canPop() const override { return !stack.isEmpty(); }
    [[nodiscard]] QString topRouteName() const override { return stack.isEmpty() ? QString() : stack.last(); }
    void popToFirst() override
    {
        while (!stack.isEmpty()) {
            stack.removeLast();
            _gone.takeLast().safeComplete();
        }
    }
    // The named page and those above it go, as the application's navigator
    // removes them.
    void removeRoute(const QString &routeName) override
    {
        const qsizetype at = stack.indexOf(routeName);
        while (at >= 0 && stack.size() > at) {
            stack.removeLast();
            _gone.takeLast().safeComplete();
        }
    }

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

private:
    QList<common::Completer<common::Unit>> _gone;
};

class FakeDialogHandle final : public pannel::DialogHandle
{
public:
    void close() override { _done.safeComplete(); }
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

// A page's message bar that keeps what it is given.
class RecordingMessages final : public pannel::MessageSink
{
public:
    void showMessage(const QString &text, pannel::MessageTone tone) override { shown.append({text, tone}); }

    QList<std::pair<QString, pannel::MessageTone>> shown;
};

} // namespace testing_support
