/*
 * Appends JSON to the caller's string piece by piece, with no document tree. Each value and key
 * first passes through beforeValue, which uses a stack of open containers and one flag to decide
 * whether a comma is due. Texts and ordinary keys are escaped by appendJsonText, which copies
 * unbroken runs and stops only at bytes that need a change. The writer does not check the nesting,
 * so the caller must pair begin with end and follow each key with one value.
 */
#include "core/jsonwriter.h"

#include <charconv>
#include <cmath>

namespace tavlo {
namespace {

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4 bytes), or
// 0 when the bytes there are not one (overlong, surrogate, beyond U+10FFFF,
// cut short).
std::size_t sequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) {
        return static_cast<unsigned char>(text[k]);
    };
    const unsigned char b = byte(i);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
    // C0 and C1 are missing because they could only start overlong forms of ASCII characters.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // The second byte's range shuts out the remaining bad forms: after E0 and F0 the overlong
        // ones, after ED the surrogates, after F4 what lies beyond U+10FFFF. ED A0 80 would be
        // U+D800 and fails because A0 is above 9F.
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // The length test must come first, since it guards the reads of the following bytes here and
    // in the loop.
    if (i + n > text.size() || byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace

void appendJsonText(std::string &out, std::string_view value)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // Room for the text and its two quotes; escapes may still make the string grow.
    out.reserve(out.size() + value.size() + 2);
    out += '"';
    std::size_t plain = 0; // start of the bytes not yet copied
    for (std::size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = c >= 0x80 ? sequenceLength(value, i) : 0;
        if (n > 0) {
            // A valid sequence is stepped over whole and stays in the pending run.
            i += n;
            continue;
        }
        // Copies the run before the special byte, which is then written in its changed form.
        out.append(value.data() + plain, i - plain);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                // Only one byte is replaced and the scan goes on at the next, so a cut-off
                // sequence E2 82 becomes two replacement characters.
                out += "\xEF\xBF\xBD"; // a byte that is not UTF-8: U+FFFD
            }
        }
        plain = ++i;
    }
    out.append(value.data() + plain, value.size() - plain);
    out += '"';
}

// In {"a":1,"b":2} the key a finds an empty object and sets its mark, 1 follows a key and gets no
// comma, and b finds the mark and gets one. Outside any container nothing is written.
void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_open.empty()) {
        if (m_open.back())
            m_out += ',';
        m_open.back() = true;
    }
}

JsonWriter &JsonWriter::beginObject()
{
    beforeValue();
    m_out += '{';
    m_open.push_back(false);
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    // Requires an open object, as pop_back on an empty stack is undefined. The enclosing container
    // was already marked as non-empty by beginObject.
    m_out += '}';
    m_open.pop_back();
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    beforeValue();
    m_out += '[';
    m_open.push_back(false);
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    m_out += ']';
    m_open.pop_back();
    return *this;
}

JsonWriter &JsonWriter::key(std::string_view name)
{
    beforeValue();
    appendJsonText(m_out, name);
    m_out += ':';
    m_afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::key(const JsonKey &name)
{
    beforeValue();
    // The colon is already part of the quoted text, unlike in the other overload.
    m_out += name.quoted();
    m_afterKey = true;
    return *this;
}

JsonWriter &JsonWriter::text(std::string_view value)
{
    beforeValue();
    appendJsonText(m_out, value);
    return *this;
}

JsonWriter &JsonWriter::number(double value)
{
    // Must come before beforeValue, because null() calls it too and a second call could add a
    // stray comma.
    if (!std::isfinite(value))
        return null();
    beforeValue();
    char buf[32];
    // Gives the shortest text that reads back as the same double; 32 characters are enough for any
    // of them.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string_view digits(buf, static_cast<std::size_t>(end - buf));
    m_out += digits;
    // 118 comes out as "118" and gets ".0", while "0.5" and "1e+22" already show that they are
    // real numbers.
    if (digits.find_first_of(".e") == std::string_view::npos)
        m_out += ".0";
    return *this;
}

JsonWriter &JsonWriter::integer(std::int64_t value)
{
    beforeValue();
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    m_out.append(buf, static_cast<std::size_t>(end - buf));
    return *this;
}

JsonWriter &JsonWriter::boolean(bool value)
{
    beforeValue();
    m_out += value ? "true" : "false";
    return *this;
}

JsonWriter &JsonWriter::null()
{
    beforeValue();
    m_out += "null";
    return *this;
}

JsonWriter &JsonWriter::raw(std::string_view json)
{
    beforeValue();
    // Copied without escaping or checking, so malformed input would spoil the whole document.
    m_out += json;
    return *this;
}

} // namespace tavlo
