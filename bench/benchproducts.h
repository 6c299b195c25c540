#pragma once

// The products of a large made-up shop, shared by the benchmarks: names from
// brand × item × size with a running number, 13-digit barcodes, GST texts and
// an expiry date on every seventh. Each of the 50 item words is in 1 of 50
// names; one product in 10,000 carries the rare word "Kesar केसर".
#include "domain/product.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tavlo::bench {

// Made-up brands.
inline const char *const kBrands[] = {
    "Saral",     "Pragati",   "Kanakpur", "Chandanvan", "Jhatpat",      "Subah",  "Ujla",
    "Neelkamal", "Dantmitra", "Jaldhara", "Suryakiran", "Chatpata",     "Pahadi", "Sona Dhaan",
    "Mitti",     "Rangoli",   "Gulmohar", "Sitara",     "Nandini Ghar", "Ashvin"};
inline const char *const kItems[] = {
    "Butter",    "Ghee",      "Paneer",  "Milk",       "Curd",      "Cheese",    "Salt",
    "Sugar",     "Tea",       "Coffee",  "Biscuits",   "Rusk",      "Namkeen",   "Bhujia",
    "Noodles",   "Pasta",     "Atta",    "Maida",      "Besan",     "Sooji",     "Rice",
    "Poha",      "Dal",       "Rajma",   "Chana",      "Masala",    "Haldi",     "Mirch",
    "Jeera",     "Hing",      "Pickle",  "Papad",      "Jam",       "Ketchup",   "Honey",
    "Oil",       "Soap",      "Shampoo", "Toothpaste", "Detergent", "Agarbatti", "Candle",
    "Chips",     "Chocolate", "Juice",   "Water",      "Soda",      "Vinegar",   "Sauce",
    "Cornflakes"};
inline const char *const kSizes[] = {"50g", "100g", "200g", "250g",  "500g",
                                     "1kg", "2kg",  "5kg",  "500ml", "1L"};

inline std::vector<ProductFields> makeProducts(int n)
{
    std::vector<ProductFields> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ProductFields f;
        // One product in 10,000 carries a rare word, in two scripts, for the
        // rare-keyword searches (long and short).
        std::string rare = i % 10000 == 1234 ? " Kesar केसर" : "";
        f.name = std::string(kBrands[i % 20]) + " " + kItems[(i / 20) % 50] + rare + " " +
                 kSizes[(i / 1000) % 10] + " #" + std::to_string(i);
        char code[16];
        std::snprintf(code, sizeof code, "89%011d", i);
        f.barCode = code;
        f.sellingPrice = 10 + i % 500;
        f.purchasePrice = f.sellingPrice * 0.85;
        f.quantity = i % 300;
        f.gst = {"18", "1.53", "3.05", "1.53", "16.95", "1.14", "2.29", "1.14", "12.71"};
        if (i % 7 == 0)
            f.expiryDate = "2026-0" + std::to_string(1 + i % 9) + "-15";
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace tavlo::bench
