/*
 * Keeps one row per shop and key for a save's answer. claim inserts the row before the answer is
 * known, settle fills in status and body, and find reads it back for a repeated key. forgetBefore
 * clears rows out by age.
 */
#include "store/savedanswerrepository.h"

namespace tavlo {

std::optional<SavedAnswer> SavedAnswerRepository::find(const std::string &shopId,
                                                       const std::string &key)
{
    auto rows = m_c.query("SELECT operation, status, body FROM saved_answers"
                          " WHERE shop_id = ? AND save_key = ?",
                          {shopId, key});
    if (rows.empty())
        return std::nullopt;
    return SavedAnswer{rows[0].text(0), static_cast<int>(rows[0].integer(1)), rows[0].text(2)};
}

void SavedAnswerRepository::claim(const std::string &shopId, const std::string &key,
                                  const std::string &operation, std::int64_t now)
{
    // Status 0 and the empty body only hold the place until settle overwrites them.
    m_c.exec("INSERT INTO saved_answers (shop_id, save_key, operation, status, body, created_at)"
             " VALUES (?, ?, ?, 0, '', ?)",
             {shopId, key, operation, now});
}

void SavedAnswerRepository::settle(const std::string &shopId, const std::string &key, int status,
                                   const std::string &body)
{
    // created_at stays as claim set it, so age counts from the claim. Without a claimed row this
    // changes nothing and reports no error.
    m_c.exec("UPDATE saved_answers SET status = ?, body = ? WHERE shop_id = ? AND save_key = ?",
             {std::int64_t{status}, body, shopId, key});
}

std::int64_t SavedAnswerRepository::forgetBefore(std::int64_t before)
{
    return m_c.exec("DELETE FROM saved_answers WHERE created_at < ?", {before});
}

} // namespace tavlo
