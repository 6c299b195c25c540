#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

/**
 * Writes JSON text straight into a string, for the large answers (lists of
 * records) where building a document tree first would cost more than the
 * query. Commas are placed by the writer; keys and texts are escaped, and
 * bytes that are not UTF-8 become U+FFFD. A number that is not finite is
 * written as null.
 *
 *     JsonWriter w(out);
 *     w.beginObject();
 *     w.key("name").text("Tea");
 *     w.key("price").number(118.0);
 *     w.endObject();       // {"name":"Tea","price":118.0}
 */
/**
 * A key known when the program is built, kept with its quotes and colon so
 * that writing it is one copy (the keys of a list's records are written again
 * for every record). Plain keys only — printable ASCII without quotes or
 * backslashes, at most 28 characters — which the build checks.
 */
class JsonKey
{
public:
    consteval explicit JsonKey(const char *name)
    {
        m_text[m_size++] = '"';
        for (const char *c = name; *c; ++c) {
            if (*c < 0x20 || *c > 0x7e || *c == '"' || *c == '\\' || m_size + 3 > kCapacity)
                throw "not a plain JSON key"; // at build time: an error
            m_text[m_size++] = *c;
        }
        m_text[m_size++] = '"';
        m_text[m_size++] = ':';
    }
    /** The key in quotes, then a colon. */
    [[nodiscard]] constexpr std::string_view quoted() const { return {m_text, m_size}; }

private:
    static constexpr std::size_t kCapacity = 32;
    char m_text[kCapacity] = {};
    std::size_t m_size = 0;
};

class JsonWriter
{
public:
    explicit JsonWriter(std::string &out) : m_out(out) {}

    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(std::string_view name);
    JsonWriter &key(const JsonKey &name);

    JsonWriter &text(std::string_view value);
    /** Always written with a fraction or an exponent ("118.0"), so it reads back as a real number. */
    JsonWriter &number(double value);
    JsonWriter &integer(std::int64_t value);
    JsonWriter &boolean(bool value);
    JsonWriter &null();
    /** A value that is JSON text already (checked by the caller). */
    JsonWriter &raw(std::string_view json);

private:
    void beforeValue();

    std::string &m_out;
    // Per open object or array: whether it holds an item yet.
    std::vector<bool> m_open;
    bool m_afterKey = false;
};

/** value as a JSON string, quotes included, into out (see JsonWriter). */
void appendJsonText(std::string &out, std::string_view value);

} // namespace tavlo
