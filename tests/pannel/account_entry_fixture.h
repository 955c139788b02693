#pragma once

#include <memory>
#include <ostream>

#include <QtCore/QStringList>

#include "pannel/account_page_seams.h"
#include "pannel_fixture.h"
#include "providers/container.h"

namespace pannel_testing {

// A navigator that records the routes pushed and the pages closed.
class PageNavigator final : public pannel::Navigator
{
public:
    void push(const QString &routeName, const QVariantMap &) override { pushed.append(routeName); }
    void pop() override { ++pops; }
    [[nodiscard]] bool canPop() const override { return true; }
    [[nodiscard]] QString topRouteName() const override { return pushed.isEmpty() ? QString() : pushed.last(); }
    void popToFirst() override { }

    QStringList pushed;
    int pops = 0;
};

// A test of an account page model: its own account state and process-wide
// slices, the controller's side recorded, the page's seams with a
// recording navigator, the page's bar and the window's status line.
class AccountEntryTest : public PanelTest
{
protected:
    struct Message
    {
        QString text;
        pannel::MessageTone tone;
        bool operator==(const Message &) const = default;
        friend void PrintTo(const Message &message, std::ostream *out)
        {
            *out << (message.tone == pannel::MessageTone::error ? "error: " : "") << message.text.toStdString();
        }
    };

    AccountEntryTest()
    {
        state.setAppController(controller.link());
        state.setPanelBaseUrl(panel.origin());
        state.setNotifierSink([this](const QString &text) { notices.append(text); });
    }

    pannel::AccountPageSeams seams()
    {
        return {.navigator = navigator,
                .dialogs = nullptr,
                .page = page,
                .showMessage = [this](const QString &text, pannel::MessageTone tone) {
                    messages.append({text, tone});
                }};
    }

    // Processes replies until `done` holds; fails the test when it never does.
    template<typename Predicate>
    void settle(Predicate done)
    {
        EXPECT_TRUE(testing_support::waitUntil(done)) << "the page did not settle";
    }

    providers::ScopedContainer container;
    ControllerFake controller;
    std::shared_ptr<PageNavigator> navigator = std::make_shared<PageNavigator>();
    pannel::PageLifetime page;
    QList<Message> messages;
    QStringList notices;
};

} // namespace pannel_testing
