#pragma once

#include <array>
#include <cstdint>

#include <QtCore/QByteArrayView>

namespace runner {

// SipHash with `compressionRounds` rounds per message word and
// `finalizationRounds` at the end, over a 128-bit key (two words, each read
// least significant byte first from the key bytes). The network identity uses
// SipHash-1-3.
class SipHash
{
public:
    using Key = std::array<std::uint8_t, 16>;

    explicit SipHash(const Key &key, int compressionRounds = 1, int finalizationRounds = 3);

    void add(QByteArrayView bytes);
    void addByte(std::uint8_t byte);
    [[nodiscard]] std::uint64_t finish() const;

private:
    void _compress(std::uint64_t word);

    std::array<std::uint64_t, 4> _v{};
    std::uint64_t _tail = 0;
    std::uint64_t _length = 0;
    int _compressionRounds;
    int _finalizationRounds;
};

} // namespace runner
