#pragma once

#include <functional>
#include <memory>

#include <QtCore/QByteArray>
#include <QtCore/QList>

namespace common {

// The receiving end of a chunked conversion: chunks one by one, then close.
template<typename T>
class ChunkedConversionSink
{
public:
    virtual ~ChunkedConversionSink() = default;
    virtual void add(const T &chunk) = 0;
    virtual void close() = 0;
};

// A sink that hands chunks and the close to functions.
template<typename T>
class CallbackSink final : public ChunkedConversionSink<T>
{
public:
    explicit CallbackSink(std::function<void(const T &)> onChunk, std::function<void()> onClose = {})
        : _onChunk(std::move(onChunk)), _onClose(std::move(onClose))
    { }
    void add(const T &chunk) override
    {
        if (_onChunk) {
            _onChunk(chunk);
        }
    }
    void close() override
    {
        if (_onClose) {
            _onClose();
        }
    }

private:
    std::function<void(const T &)> _onChunk;
    std::function<void()> _onClose;
};

using ByteChunkSink = ChunkedConversionSink<QByteArray>;
using IntListSink = ChunkedConversionSink<QList<int>>;

// Turns byte chunks into plain integer lists (each byte 0-255). Stateless.
class ByteChunkConverter
{
public:
    [[nodiscard]] static QList<int> convert(const QByteArray &bytes);
    // A sink whose add passes each chunk on to `sink` as an integer list (a
    // copy) and whose close closes `sink`. The returned sink holds only `sink`.
    [[nodiscard]] static std::shared_ptr<ByteChunkSink> startChunkedConversion(std::shared_ptr<IntListSink> sink);
};

} // namespace common
