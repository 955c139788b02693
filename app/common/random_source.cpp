#include "random_source.h"

#include <QtCore/QRandomGenerator>

namespace common {

namespace {

class SystemRandomSource final : public RandomSource
{
public:
    [[nodiscard]] std::uint32_t bounded(std::uint32_t bound) override
    {
        return bound == 0 ? 0 : QRandomGenerator::global()->bounded(bound);
    }
};

} // namespace

RandomSource &RandomSource::fallbackInstance()
{
    static SystemRandomSource systemSource;
    return systemSource;
}

std::uint32_t SeededRandomSource::bounded(std::uint32_t bound)
{
    // xorshift64*
    _state ^= _state >> 12;
    _state ^= _state << 25;
    _state ^= _state >> 27;
    const std::uint64_t value = _state * 0x2545F4914F6CDD1Dull;
    return bound == 0 ? 0 : static_cast<std::uint32_t>((value >> 32) % bound);
}

} // namespace common
