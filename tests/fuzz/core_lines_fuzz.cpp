// libFuzzer target: the core link's reading of its byte stream, the way the
// connection reads it. The input is cut into chunks of every size (lines
// split at every byte); a line whose unfinished part grows past a small
// threshold is diverted to a reader on another thread, which reads it while
// its bytes still arrive. Every way must give the messages of reading each
// whole line on its own: the same lines, each read or refused alike. A
// getProxies line read with its proxy map gives the groups, or the failure,
// of reading its whole tree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/core_message.h"
#include "core/line_splitter.h"
#include "core/line_stream.h"
#include "core/proxy_map.h"

namespace {

// What a line read as: the message's fields, or that it was refused.
std::string outcome(const auto &read)
{
    try {
        const core::CoreMessage message = read();
        return std::to_string(int(message.method())) + '|' + message.id().value_or(QStringLiteral("-")).toStdString()
               + '|' + std::to_string(int(message.code())) + '|' + message.data().dump();
    } catch (const std::exception &) {
        return "refused";
    }
}

template<typename Read>
std::string groupsOf(Read read)
{
    try {
        std::string text;
        for (const models::Group &group : read()) {
            text += group.toString().toStdString() + '\n';
        }
        return text;
    } catch (const std::exception &error) {
        return std::string("failed: ") + error.what();
    }
}

bool readsAlikeWithProxyMap(const QByteArray &line)
{
    std::optional<core::CoreMessage> whole;
    std::optional<core::CoreMessage> mapped;
    try {
        whole = core::CoreMessage::read(line);
    } catch (const std::exception &) {
    }
    try {
        mapped = core::CoreMessage::read(line, true);
    } catch (const std::exception &) {
    }
    if (whole.has_value() != mapped.has_value()) {
        return false;
    }
    if (!mapped || !mapped->proxyMap()) {
        return !mapped || mapped->data() == whole->data();
    }
    return groupsOf([&] { return core::readProxyGroups(*mapped->proxyMap()); })
           == groupsOf([&] { return core::readProxyGroups(whole->data()); });
}

std::vector<std::string> wholeLines(QByteArrayView bytes)
{
    core::LineSplitter splitter;
    std::vector<std::string> read;
    for (const QByteArray &line : splitter.add(bytes)) {
        if (!readsAlikeWithProxyMap(line)) {
            __builtin_trap();
        }
        read.push_back(outcome([&] { return core::CoreMessage::read(line); }));
    }
    for (const QByteArray &line : splitter.finish()) {
        read.push_back(outcome([&] { return core::CoreMessage::read(line); }));
    }
    return read;
}

// The stream in chunks of `chunkSize` bytes; a line whose unfinished part
// reaches `divertAt` bytes goes to a reader thread.
std::vector<std::string> chunkedLines(QByteArrayView bytes, qsizetype chunkSize, qsizetype divertAt)
{
    core::LineSplitter splitter;
    std::vector<std::string> read;
    core::LineStream *stream = nullptr;
    std::thread reader;
    std::string streamed;
    const auto endStream = [&] {
        stream->finish();
        reader.join();
        read.push_back(streamed);
        delete stream;
        stream = nullptr;
    };
    for (qsizetype at = 0; at < bytes.size(); at += chunkSize) {
        QByteArrayView chunk = bytes.sliced(at, std::min(chunkSize, bytes.size() - at));
        if (stream) {
            const core::LineSplitter::Continuation part = splitter.continueDiverted(chunk);
            stream->append(part.bytes);
            if (part.ended) {
                endStream();
            }
            chunk = part.rest;
        }
        if (!splitter.isDiverted()) {
            for (const QByteArray &line : splitter.add(chunk)) {
                read.push_back(outcome([&] { return core::CoreMessage::read(line); }));
            }
            if (splitter.pendingSize() >= divertAt) {
                stream = new core::LineStream;
                stream->append(splitter.divertPending());
                reader = std::thread(
                    [stream, &streamed] { streamed = outcome([&] { return core::CoreMessage::read(*stream); }); });
            }
        }
    }
    const QList<QByteArray> rest = splitter.finish();
    if (stream) {
        endStream();
    }
    for (const QByteArray &line : rest) {
        read.push_back(outcome([&] { return core::CoreMessage::read(line); }));
    }
    return read;
}

} // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::vector<std::string> expected = wholeLines(bytes);
    // Chunks of one byte cut the lines at every byte; the others cut them
    // at every kind of place, the whole input at once included.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(64),
                                  std::max<qsizetype>(1, bytes.size())}) {
        if (chunkedLines(bytes, chunk, bytes.size() + 1) != expected || chunkedLines(bytes, chunk, 16) != expected) {
            __builtin_trap();
        }
    }
    return 0;
}
