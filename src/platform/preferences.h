#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>

/** One preference: its key, its kind and its default (none for the bill sizes). */
struct PreferenceKey
{
    const char *key;
    enum class Kind { Flag, Text } kind;
    /** The flag's default; texts have none and stay absent until chosen. */
    bool flagDefault;
};

/**
 * The device's display and printing preferences, over the platform's
 * key-value store. Every key the application has is in `keys`.
 */
class Preferences
{
public:
    static constexpr PreferenceKey shareButtonKey{"share-button-preference",
                                                  PreferenceKey::Kind::Flag, false};
    static constexpr PreferenceKey barcodeButtonKey{"barcode-button-preference",
                                                    PreferenceKey::Kind::Flag, true};
    static constexpr PreferenceKey pendingOrdersKey{"pending-orders-preference",
                                                    PreferenceKey::Kind::Flag, false};
    static constexpr PreferenceKey defaultBillKey{"defaultBill", PreferenceKey::Kind::Text, false};
    static constexpr PreferenceKey kotSizeKey{"default", PreferenceKey::Kind::Text, false};
    static constexpr std::array keys{shareButtonKey, barcodeButtonKey, pendingOrdersKey,
                                     defaultBillKey, kotSizeKey};

    /** The sizes a bill can be printed in, and a KOT. */
    static constexpr std::array billSizes{"57mm", "80mm", "A4"};
    static constexpr std::array kotSizes{"57mm", "80mm"};

    /** The store in the application's configuration directory. */
    Preferences();
    /** A store in a given file (tests). */
    explicit Preferences(const QString &fileName);

    /** Forgets every preference (a fresh installation). */
    void clear()
    {
        m_settings->clear();
        m_settings->sync();
    }

    /** Writes the default of each flag that is missing; present values stay. */
    void writeFlagDefaults();
    [[nodiscard]] bool contains(const PreferenceKey &key) const;

    /** Offer sharing of the invoice before the order is saved at checkout. */
    [[nodiscard]] bool shareButton() const { return flag(shareButtonKey); }
    void setShareButton(bool on) { setFlag(shareButtonKey, on); }
    /** Show the barcode button; when off, an empty sale opens the product list at once. */
    [[nodiscard]] bool barcodeButton() const { return flag(barcodeButtonKey); }
    void setBarcodeButton(bool on) { setFlag(barcodeButtonKey, on); }
    /** Skip pending orders: "Continue" on the sale screen goes straight to checkout. */
    [[nodiscard]] bool pendingOrders() const { return flag(pendingOrdersKey); }
    void setPendingOrders(bool on) { setFlag(pendingOrdersKey, on); }
    /** "57mm", "80mm" or "A4"; nothing until chosen. */
    [[nodiscard]] std::optional<QString> defaultBill() const { return text(defaultBillKey); }
    void setDefaultBill(const QString &size);
    /** The KOT size, "57mm" or "80mm"; nothing until chosen. */
    [[nodiscard]] std::optional<QString> kotSize() const { return text(kotSizeKey); }
    void setKotSize(const QString &size);

private:
    [[nodiscard]] bool flag(const PreferenceKey &key) const;
    void setFlag(const PreferenceKey &key, bool on);
    [[nodiscard]] std::optional<QString> text(const PreferenceKey &key) const;

    std::unique_ptr<QSettings> m_settings;
};
