/*
 * Supplies random numbers from Qt's generators when no source is installed, and a repeatable
 * xorshift sequence for a given seed. The plain fallback draws from the global generator, the
 * secure one from the system generator.
 */
#include "random_source.h"

#include <QtCore/QRandomGenerator>

namespace common {

namespace {

class SystemRandomSource final : public RandomSource
{
public:
    [[nodiscard]] std::uint32_t bounded(std::uint32_t bound) override
    {
        // A zero bound gives 0 without drawing.
        return bound == 0 ? 0 : QRandomGenerator::global()->bounded(bound);
    }
};

class SystemSecureRandomSource final : public SecureRandomSource
{
public:
    [[nodiscard]] QByteArray bytes(int count) override
    {
        QByteArray out(count, Qt::Uninitialized);
        for (int i = 0; i < count; ++i) {
            out[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
        }
        return out;
    }
    [[nodiscard]] std::uint32_t bounded(std::uint32_t bound) override
    {
        return bound == 0 ? 0 : QRandomGenerator::system()->bounded(bound);
    }
    [[nodiscard]] double unit() override { return QRandomGenerator::system()->generateDouble(); }
};

} // namespace

RandomSource &RandomSource::fallbackInstance()
{
    static SystemRandomSource systemSource;
    return systemSource;
}

SecureRandomSource &SecureRandomSource::fallbackInstance()
{
    static SystemSecureRandomSource systemSource;
    return systemSource;
}

std::uint32_t SeededRandomSource::bounded(std::uint32_t bound)
{
    // xorshift64*
    _state ^= _state >> 12;
    _state ^= _state << 25;
    _state ^= _state >> 27;
    // The product wraps at 64 bits and its upper half is reduced: an upper half of 13 with bound 5
    // gives 3. The state has already advanced, even when the bound is 0.
    const std::uint64_t value = _state * 0x2545F4914F6CDD1Dull;
    return bound == 0 ? 0 : static_cast<std::uint32_t>((value >> 32) % bound);
}

} // namespace common
