#pragma once

#include <QtCore/QThreadPool>

#include "command_standins.h"
#include "common/kestrix_http_overrides.h"
#include "fake_http_server.h"
#include "updater/package_downloader.h"

namespace updater_testing {

// Whether the loopback transfers and the work around them wait on virtual
// time alone: every request in flight is held by its server, each package
// request reading a body has taken every byte its server sent before holding
// back the rest, and no worker or outside command runs.
inline bool waitsOnTimeOnly()
{
    using testing_support::FakeHttpServer;
    const FakeHttpServer::PartlySent partly = FakeHttpServer::partlySentAnswers();
    const auto bodies = updater::HttpPackageDownloader::bodiesInFlight();
    return common::KestrixHttpOverrides::requestsInFlight() <= FakeHttpServer::heldAnswers() + partly.answers
           && bodies.requests == partly.answers && bodies.bytes == partly.bodyBytes
           && QThreadPool::globalInstance()->activeThreadCount() == 0
           && testing_support::CommandStandins::runningCalls() == 0;
}

} // namespace updater_testing
