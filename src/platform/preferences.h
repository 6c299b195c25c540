#pragma once

#include "models/printersettings.h"
#include "models/scalelabel.h"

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
    /** Weighing-scale labels: read scanned codes of the label format as item and weight or price. */
    static constexpr PreferenceKey scaleLabelsKey{"scale-label-preference",
                                                  PreferenceKey::Kind::Flag, false};
    /** The labels' two-digit prefix, "20" to "29". */
    static constexpr PreferenceKey scaleLabelPrefixKey{"scale-label-prefix",
                                                       PreferenceKey::Kind::Text, false};
    /** How many digits of a label are the item code, "4" to "6". */
    static constexpr PreferenceKey scaleLabelItemDigitsKey{"scale-label-item-digits",
                                                           PreferenceKey::Kind::Text, false};
    /** What the rest of a label is: "weight" (grams) or "price" (paise). */
    static constexpr PreferenceKey scaleLabelValueKey{"scale-label-value",
                                                      PreferenceKey::Kind::Text, false};
    /** Where receipts and KOTs go: "pdf" (the viewer), "network", "usb" or "queue". */
    static constexpr PreferenceKey printerKindKey{"printer-kind", PreferenceKey::Kind::Text, false};
    /** The network printer's "host" or "host:port". */
    static constexpr PreferenceKey printerAddressKey{"printer-address", PreferenceKey::Kind::Text,
                                                     false};
    /** The USB printer's device file. */
    static constexpr PreferenceKey printerDeviceKey{"printer-device", PreferenceKey::Kind::Text,
                                                    false};
    /** The system print queue's name. */
    static constexpr PreferenceKey printerQueueKey{"printer-queue", PreferenceKey::Kind::Text,
                                                   false};
    /** The printer's paper: "80mm" or "58mm". */
    static constexpr PreferenceKey printerPaperKey{"printer-paper", PreferenceKey::Kind::Text,
                                                   false};
    /** The shop's UPI id, printed as a payment QR on bills with an amount due. */
    static constexpr PreferenceKey upiIdKey{"upi-id", PreferenceKey::Kind::Text, false};
    static constexpr std::array keys{shareButtonKey,
                                     barcodeButtonKey,
                                     pendingOrdersKey,
                                     defaultBillKey,
                                     kotSizeKey,
                                     scaleLabelsKey,
                                     scaleLabelPrefixKey,
                                     scaleLabelItemDigitsKey,
                                     scaleLabelValueKey,
                                     printerKindKey,
                                     printerAddressKey,
                                     printerDeviceKey,
                                     printerQueueKey,
                                     printerPaperKey,
                                     upiIdKey};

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
    /**
     * The weighing scale's label format; a stored value that makes no valid
     * format (a prefix outside 20-29, a digit count outside 4-6) reads as the
     * default of that field.
     */
    [[nodiscard]] ScaleLabelFormat scaleLabelFormat() const;
    /** Stores the format; false (and nothing stored) when it is not valid. */
    bool setScaleLabelFormat(const ScaleLabelFormat &format);

    /**
     * The receipt printer: the PDF viewer and 80 mm paper until chosen. The
     * address, device and queue are kept as typed; the printer checks them
     * (`PrinterSettings::problem`) before it prints.
     */
    [[nodiscard]] PrinterSettings printer() const;
    void setPrinter(const PrinterSettings &printer);
    /** The shop's UPI id; "" when none is set (or the stored one is not a UPI id). */
    [[nodiscard]] QString upiId() const;
    /** Stores `id` (trimmed) when it is a UPI id, or forgets it when empty; false (nothing stored) otherwise. */
    bool setUpiId(const QString &id);

private:
    [[nodiscard]] bool flag(const PreferenceKey &key) const;
    void setFlag(const PreferenceKey &key, bool on);
    [[nodiscard]] std::optional<QString> text(const PreferenceKey &key) const;

    std::unique_ptr<QSettings> m_settings;
};
