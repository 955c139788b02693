/*
 * Computes a keyed 64-bit hash over bytes that may arrive in pieces. Bytes gather in _tail until
 * eight make a word, which _compress() mixes into the four-word state, so how the input is split
 * between calls does not affect the result.
 */
#include "siphash.h"

#include <bit>

namespace runner {

namespace {

// The first byte ends up lowest: 01 02 followed by six zeros gives 0x0201.
std::uint64_t littleEndianWord(const std::uint8_t *bytes)
{
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) {
        word = (word << 8) | bytes[i];
    }
    return word;
}

void round(std::array<std::uint64_t, 4> &v)
{
    v[0] += v[1];
    v[1] = std::rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = std::rotl(v[0], 32);
    v[2] += v[3];
    v[3] = std::rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = std::rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = std::rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = std::rotl(v[2], 32);
}

} // namespace

SipHash::SipHash(const Key &key, int compressionRounds, int finalizationRounds)
    : _compressionRounds(compressionRounds), _finalizationRounds(finalizationRounds)
{
    const std::uint64_t k0 = littleEndianWord(key.data());
    const std::uint64_t k1 = littleEndianWord(key.data() + 8);
    _v = {k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
}

void SipHash::_compress(std::uint64_t word)
{
    _v[3] ^= word;
    for (int i = 0; i < _compressionRounds; ++i) {
        round(_v);
    }
    _v[0] ^= word;
}

void SipHash::addByte(std::uint8_t byte)
{
    // With _length at 9, the byte is shifted by 8 and becomes the second of its word.
    _tail |= std::uint64_t{byte} << (8 * (_length % 8));
    ++_length;
    if (_length % 8 == 0) {
        _compress(_tail);
        _tail = 0;
    }
}

void SipHash::add(QByteArrayView bytes)
{
    for (const char byte : bytes) {
        addByte(static_cast<std::uint8_t>(byte));
    }
}

std::uint64_t SipHash::finish() const
{
    // Works on a copy, so more bytes can be added afterwards.
    SipHash last = *this;
    // At most seven bytes are pending, which leaves the top byte free for the length modulo 256.
    last._compress(last._tail | (last._length << 56));
    last._v[2] ^= 0xff;
    for (int i = 0; i < _finalizationRounds; ++i) {
        round(last._v);
    }
    return last._v[0] ^ last._v[1] ^ last._v[2] ^ last._v[3];
}

} // namespace runner
