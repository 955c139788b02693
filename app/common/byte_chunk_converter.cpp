/*
 * Widens byte chunks to integer lists, either in one call to convert or chunk by chunk through a
 * sink that applies convert and forwards the result.
 */
#include "byte_chunk_converter.h"

namespace common {

namespace {

class ByteToIntListSink final : public ByteChunkSink
{
public:
    explicit ByteToIntListSink(std::shared_ptr<IntListSink> sink) : _sink(std::move(sink)) { }
    void add(const QByteArray &chunk) override { _sink->add(ByteChunkConverter::convert(chunk)); }
    void close() override { _sink->close(); }

private:
    std::shared_ptr<IntListSink> _sink;
};

} // namespace

QList<int> ByteChunkConverter::convert(const QByteArray &bytes)
{
    QList<int> result;
    result.reserve(bytes.size());
    for (const char byte : bytes) {
        // Plain char may be signed: without the cast, byte 0xFF could become -1 instead of 255.
        result.append(static_cast<unsigned char>(byte));
    }
    return result;
}

std::shared_ptr<ByteChunkSink> ByteChunkConverter::startChunkedConversion(std::shared_ptr<IntListSink> sink)
{
    return std::make_shared<ByteToIntListSink>(std::move(sink));
}

} // namespace common
