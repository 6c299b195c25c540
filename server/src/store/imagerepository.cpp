/*
 * Stores picture bytes with their content type as rows of images, and reads them back by image id
 * alone. Removal goes by shop and product instead, and does not report whether a row was there.
 */
#include "store/imagerepository.h"

namespace tavlo {

void ImageRepository::insert(const std::string &imageId, const std::string &shopId,
                             const std::string &productId, const StoredImage &image,
                             std::int64_t now)
{
    m_c.exec("INSERT INTO images (id, shop_id, product_id, content_type, data, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {imageId, shopId, productId, image.contentType, Blob{image.bytes}, now});
}

void ImageRepository::removeForProduct(const std::string &shopId, const std::string &productId)
{
    m_c.exec("DELETE FROM images WHERE shop_id = ? AND product_id = ?", {shopId, productId});
}

std::optional<StoredImage> ImageRepository::find(const std::string &imageId)
{
    auto rows = m_c.query("SELECT content_type, data FROM images WHERE id = ?", {imageId});
    if (rows.empty())
        return std::nullopt;
    // Cells are read by position, so the indexes follow the SELECT: 0 is content_type, 1 is data.
    return StoredImage{rows[0].text(0), rows[0].blob(1)};
}

} // namespace tavlo
