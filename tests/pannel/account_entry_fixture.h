#pragma once

#include <memory>
#include <ostream>

#include <QtCore/QList>
#include <QtCore/QStringList>

#include "page_seams_fakes.h"
#include "pannel/page_seams.h"
#include "pannel_fixture.h"
#include "providers/container.h"

namespace pannel_testing {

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
        // gtest looks the printer up by this name.
        friend void PrintTo(const Message &message, std::ostream *out) // NOLINT(readability-identifier-naming)
        {
            *out << (message.tone == pannel::MessageTone::error ? "error: " : "") << message.text.toStdString();
        }
    };

    AccountEntryTest()
    {
        controllerInstalled.emplace(controller, state);
        state.setPanelBaseUrl(panel.origin());
        state.setNotifierSink([this](const QString &text) { notices.append(text); });
    }

    pannel::PageSeams seams() { return {.navigator = navigator, .dialogs = nullptr, .page = page, .messages = bar}; }

    // What the page's bar was given.
    QList<Message> messages() const
    {
        QList<Message> given;
        for (const auto &[text, tone] : bar->shown) {
            given.append({text, tone});
        }
        return given;
    }

    // Processes replies until `done` holds; fails the test when it never does.
    template<typename Predicate>
    void settle(Predicate done)
    {
        EXPECT_TRUE(testing_support::waitUntil(done)) << "the page did not settle";
    }

    providers::ScopedContainer container;
    ControllerFake controller;
    std::optional<pannel::AccountEffectsInstalled> controllerInstalled;
    std::shared_ptr<testing_support::RecordingNavigator> navigator =
        std::make_shared<testing_support::RecordingNavigator>();
    std::shared_ptr<testing_support::RecordingMessages> bar = std::make_shared<testing_support::RecordingMessages>();
    pannel::PageLifetime page;
    QStringList notices;
};

} // namespace pannel_testing
