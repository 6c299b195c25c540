/*
 * Adds, removes and fetches product pictures over a borrowed connection, which must outlive the
 * repository. insert() leaves a product's earlier row in place, so replacing a picture takes
 * removeForProduct() first.
 */
#pragma once

#include "domain/image.h"
#include "store/database.h"

#include <optional>
#include <string>

namespace tavlo {

/** Product pictures (table images), one per product. */
class ImageRepository
{
public:
    explicit ImageRepository(Connection &c) : m_c(c) {}

    void insert(const std::string &imageId, const std::string &shopId, const std::string &productId,
                const StoredImage &image, std::int64_t now);
    void removeForProduct(const std::string &shopId, const std::string &productId);
    [[nodiscard]] std::optional<StoredImage> find(const std::string &imageId);

private:
    Connection &m_c;
};

} // namespace tavlo
