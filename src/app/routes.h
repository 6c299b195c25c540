#pragma once

#include <QString>

/**
 * Every route name of the application, spelled once. Code opens screens
 * through these names, so a misspelt route fails to build instead of opening
 * the splash screen. Names are compared exactly (some start with "/", some do not).
 */
namespace Routes {

inline const QString splash = QStringLiteral("/");
inline const QString signIn = QStringLiteral("/sign-in");
inline const QString home = QStringLiteral("/home");
inline const QString createProduct = QStringLiteral("/create-product");
inline const QString partyList = QStringLiteral("/party_list");
inline const QString searchProductList = QStringLiteral("/search-product-list-screen");
inline const QString about = QStringLiteral("about");
inline const QString reports = QStringLiteral("/reports_page");
inline const QString expense = QStringLiteral("/expense");
inline const QString preferences = QStringLiteral("default-preferences");
inline const QString onlineOrders = QStringLiteral("/onlineorder_list");
inline const QString createExpense = QStringLiteral("/create_expense");
inline const QString createParty = QStringLiteral("/create_party");
inline const QString createSale = QStringLiteral("/create_sale");
inline const QString createEstimate = QStringLiteral("/create_estimate");
inline const QString createPurchase = QStringLiteral("/create_purchase");
inline const QString checkout = QStringLiteral("/checkout");
inline const QString createSaleReturn = QStringLiteral("/create_sale_return");
inline const QString switchAccount = QStringLiteral("Switch_Account");
inline const QString partyCredit = QStringLiteral("/party_credit");
inline const QString changePassword = QStringLiteral("changepassword");
inline const QString billingList = QStringLiteral("/billing-list");
inline const QString setPin = QStringLiteral("set-pin");
inline const QString reportTable = QStringLiteral("/table_page");
/** Reserved: nothing requests them. */
inline const QString pdfPreview = QStringLiteral("/pdf-preview");
inline const QString bluetoothPrinters = QStringLiteral("/bluetooth-printers");
/** "Forgot Password?": how a password is reset. */
inline const QString forgotPassword = QStringLiteral("/forgotPassword");

} // namespace Routes
