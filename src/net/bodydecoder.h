#pragma once

#include "core/textforms.h"

#include <QByteArray>
#include <QCoroTask>

#include <functional>

/**
 * Decoding of answer bodies. A large body (a report of many thousand rows) is
 * parsed on a worker thread while the event loop goes on; a small one is parsed
 * at once, where the hop to a thread would cost more than the parse.
 */
namespace BodyDecoder {

/** A decoded body: the JSON value, or null with `isJson` false when the body is not JSON. */
struct Decoded
{
    tavlo::Json body;
    bool isJson = false;
};

/** Bodies of at least this many bytes are parsed on a worker thread by default. */
inline constexpr qsizetype kDefaultThreshold = 256 * 1024;

/** Parses on the calling thread; an empty body is not JSON. */
[[nodiscard]] Decoded decode(const QByteArray &raw);

/**
 * Parses `raw` on a worker thread when it has at least `threshold` bytes, else
 * at once, and gives the same result as `decode`.
 */
[[nodiscard]] QCoro::Task<Decoded> decodeAsync(QByteArray raw, qsizetype threshold);

/**
 * Tests: called on the worker thread before each worker parse. Set it before
 * the request and clear it (an empty function) after.
 */
void setWorkerHook(std::function<void()> hook);

} // namespace BodyDecoder
