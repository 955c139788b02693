#pragma once

#include <cstdint>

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

} // namespace common
