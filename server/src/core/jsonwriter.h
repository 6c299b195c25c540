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
class JsonWriter
{
public:
    explicit JsonWriter(std::string &out) : m_out(out) {}

    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    JsonWriter &key(std::string_view name);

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
