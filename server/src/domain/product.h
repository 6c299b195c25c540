#pragma once

#include <nlohmann/json.hpp>

#include "domain/errors.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlo {

class JsonWriter;

/** The GST texts of a product, kept exactly as the client sent them. */
inline constexpr std::array<const char *, 9> kGstKeys = {
    "GSTRate",      "saleCGST",     "saleIGST",     "saleSGST",          "baseSellingPrice",
    "purchaseCGST", "purchaseIGST", "purchaseSGST", "basePurchasePrice",
};

/** What the product form sets: everything of a product but its identity. */
struct ProductFields
{
    std::string name;
    double sellingPrice = 0;
    double purchasePrice = 0;
    double quantity = 0;
    /** The form named a quantity; without one an update keeps the stock. */
    bool quantityGiven = true;
    std::optional<double> mrp;
    std::optional<std::string> barCode;
    std::optional<std::string> hsn;
    std::optional<std::string> expiryDate; // YYYY-MM-DD
    std::array<std::optional<std::string>, kGstKeys.size()> gst;
    std::optional<std::string> sellerName;
    std::optional<std::string> batchNumber;
    std::optional<std::string> unit;
    bool available = true;
    std::optional<bool> gstIncluded;
    std::string subProducts = "[]"; // JSON array text
};

/** A stored product. */
struct Product
{
    std::string id;
    std::string shopId;
    ProductFields fields;
    std::optional<std::string> imageUrl;
    std::int64_t createdAt = 0; // ms since the epoch
    std::int64_t updatedAt = 0;
    std::int64_t version = 0;
};

/**
 * A product as views of text held elsewhere (the cells of a database row):
 * what its JSON needs, without a Product made first. Valid while that text is.
 */
struct ProductView
{
    std::string_view id;
    std::string_view shopId;
    std::string_view name;
    double sellingPrice = 0;
    double purchasePrice = 0;
    double quantity = 0;
    std::optional<double> mrp;
    std::optional<std::string_view> barCode;
    std::optional<std::string_view> hsn;
    std::optional<std::string_view> expiryDate;
    std::array<std::optional<std::string_view>, kGstKeys.size()> gst;
    std::optional<std::string_view> sellerName;
    std::optional<std::string_view> batchNumber;
    std::optional<std::string_view> unit;
    bool available = true;
    std::optional<bool> gstIncluded;
    std::string_view subProducts = "[]";
    std::optional<std::string_view> imageUrl;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::int64_t version = 0;
};

/** The views of p's members. */
[[nodiscard]] ProductView viewOf(const Product &p);

/**
 * Reads the product form (create and update bodies). Prices and quantities
 * arrive as texts or numbers; a text that is not a plain decimal, a value of
 * the wrong kind, or a missing name is a BadRequest. The GST texts, when given,
 * must be plain decimals too (the rate at most 100). A form without "quantity"
 * (or with null, "" or "null") creates a product without stock, and updates one
 * without touching its stock.
 */
[[nodiscard]] ProductFields parseProductForm(const nlohmann::json &body);

/**
 * The product as the client decodes it, written as the next value of w. A
 * picture address stored as a path ("/api/v1/images/...") is made absolute
 * with origin.
 */
void writeProductJson(JsonWriter &w, const Product &p, const std::string &origin = {});
void writeProductJson(JsonWriter &w, const ProductView &p, const std::string &origin = {});

/** The same as a document (as writeProductJson writes it). */
[[nodiscard]] nlohmann::ordered_json productJson(const Product &p, const std::string &origin = {});

} // namespace tavlo
