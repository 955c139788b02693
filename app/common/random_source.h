#pragma once

#include <cstdint>

#include <QtCore/QByteArray>

#include "common/process_instance.h"

namespace common {

// Injectable source of non-cryptographic randomness (identifiers, jitter).
class RandomSource : public common::ProcessInstance<RandomSource>
{
public:
    virtual ~RandomSource() = default;
    // A uniformly distributed integer in [0, bound).
    [[nodiscard]] virtual std::uint32_t bounded(std::uint32_t bound) = 0;

    // Without an installed source: the system generator.
    [[nodiscard]] static RandomSource &fallbackInstance();
};

// Deterministic source for tests and reproducible runs.
class SeededRandomSource final : public RandomSource
{
public:
    explicit SeededRandomSource(std::uint64_t seed) : _state(seed ? seed : 0x9E3779B97F4A7C15ull) { }
    [[nodiscard]] std::uint32_t bounded(std::uint32_t bound) override;

private:
    std::uint64_t _state;
};

// Injectable source of cryptographically secure randomness (installation
// ids, DNS query identifiers, heartbeat jitter). Production draws from the
// operating system's generator; tests install a scripted source.
class SecureRandomSource : public common::ProcessInstance<SecureRandomSource>
{
public:
    virtual ~SecureRandomSource() = default;
    [[nodiscard]] virtual QByteArray bytes(int count) = 0;
    // A uniformly distributed integer in [0, bound).
    [[nodiscard]] virtual std::uint32_t bounded(std::uint32_t bound) = 0;
    // A real number in [0, 1).
    [[nodiscard]] virtual double unit() = 0;

    // Without an installed source: the operating system's generator.
    [[nodiscard]] static SecureRandomSource &fallbackInstance();
};

} // namespace common
