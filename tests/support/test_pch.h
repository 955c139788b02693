#pragma once

// The headers nearly every GoogleTest program's sources read first, compiled
// once for all of them when QEL_TEST_PCH is on (scripts/setup.sh turns it on
// for a build without a compiler cache to draw on).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
