#pragma once

#include "models/gstcomputation.h"
#include "models/productforminput.h"
#include "models/routeargs.h"
#include "pageobject.h"
#include "state/productcubit.h"
#include "subproductrows.h"

#include <QDate>
#include <QStringList>
#include <QTimer>
#include <QVariant>

/**
 * The product editor: a new product, an existing one, or a copy of one. The
 * shop enters the GST-inclusive selling price (Included) or the price without
 * GST (Excluded); the other price and the CGST, SGST and IGST amounts follow
 * (GstComputation). Sub-products are named by their product names, with
 * suggestions as the name is typed.
 *
 * Save checks every field and each sub-product row, sends the form and waits
 * for the answer: the editor closes with the saved product as its result (a
 * `std::shared_ptr<Product>`), or stays with everything typed when the backend
 * refused. Editing sends the stock only when it was changed here, so sales
 * made meanwhile are never undone.
 */
class CreateProduct : public PageObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CreateProduct)

    /** The `CreateProductArgs` the editor was opened with. */
    Q_PROPERTY(QVariant routeArgument READ routeArgument WRITE setRouteArgument NOTIFY
                   routeArgumentChanged)
    /** The product to edit or copy is being loaded. */
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

    Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY formChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString batchNumber READ batchNumber WRITE setBatchNumber NOTIFY formChanged)
    Q_PROPERTY(QString sellingPrice READ sellingPrice WRITE setSellingPrice NOTIFY formChanged)
    Q_PROPERTY(QString purchasePrice READ purchasePrice WRITE setPurchasePrice NOTIFY formChanged)
    /** The "GST Details" switch. */
    Q_PROPERTY(bool gstEnabled READ gstEnabled WRITE setGstEnabled NOTIFY formChanged)
    /** 1: Included (the selling price is typed), 2: Excluded (the base price is typed). */
    Q_PROPERTY(int gstMode READ gstMode WRITE setGstMode NOTIFY formChanged)
    Q_PROPERTY(QString gstRate READ gstRate WRITE setGstRate NOTIFY formChanged)
    Q_PROPERTY(
        QString baseSellingPrice READ baseSellingPrice WRITE setBaseSellingPrice NOTIFY formChanged)
    /** Read-only: the purchase price without GST ("0" when there is none). */
    Q_PROPERTY(QString basePurchasePrice READ basePurchasePrice NOTIFY formChanged)
    Q_PROPERTY(QDate expiryDate READ expiryDate WRITE setExpiryDate NOTIFY formChanged)
    /** The date as the field shows it (day/month/year), empty when there is none. */
    Q_PROPERTY(QString expiryText READ expiryText NOTIFY formChanged)
    Q_PROPERTY(QDate firstExpiryDate READ firstExpiryDate CONSTANT)
    Q_PROPERTY(QDate lastExpiryDate READ lastExpiryDate CONSTANT)
    Q_PROPERTY(QString hsn READ hsn WRITE setHsn NOTIFY formChanged)
    Q_PROPERTY(QString mrp READ mrp WRITE setMrp NOTIFY formChanged)
    Q_PROPERTY(QString quantity READ quantity WRITE setQuantity NOTIFY formChanged)
    Q_PROPERTY(QString unit READ unit WRITE setUnit NOTIFY formChanged)
    Q_PROPERTY(QString barCode READ barCode WRITE setBarCode NOTIFY formChanged)
    /** The scan button beside "Barcode" shows (the camera scanner is part of every build). */
    Q_PROPERTY(bool canScan READ canScan CONSTANT)

    Q_PROPERTY(QString sellingPriceError READ sellingPriceError NOTIFY errorsChanged)
    Q_PROPERTY(QString baseSellingPriceError READ baseSellingPriceError NOTIFY errorsChanged)
    Q_PROPERTY(QString purchasePriceError READ purchasePriceError NOTIFY errorsChanged)
    Q_PROPERTY(QString gstRateError READ gstRateError NOTIFY errorsChanged)
    Q_PROPERTY(QString mrpError READ mrpError NOTIFY errorsChanged)
    Q_PROPERTY(QString quantityError READ quantityError NOTIFY errorsChanged)

    Q_PROPERTY(SubProductRows *subProducts READ subProducts CONSTANT)
    /** The row whose name the suggestions are for (-1: none). */
    Q_PROPERTY(int suggestionRow READ suggestionRow NOTIFY suggestionsChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY suggestionsChanged)

public:
    explicit CreateProduct(QObject *parent = nullptr);
    ~CreateProduct() override;

    static const QString imageHint;
    static const QString pictureMissing;

    [[nodiscard]] QVariant routeArgument() const { return QVariant::fromValue(m_args); }
    void setRouteArgument(const QVariant &argument);
    [[nodiscard]] CreateProductArgs::Mode mode() const { return m_args.mode(); }
    [[nodiscard]] bool loading() const { return m_loading; }

    [[nodiscard]] QString imageUrl() const;
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &text);
    [[nodiscard]] QString batchNumber() const { return m_batchNumber; }
    void setBatchNumber(const QString &text);
    [[nodiscard]] QString sellingPrice() const { return m_sellingPrice; }
    void setSellingPrice(const QString &text);
    [[nodiscard]] QString purchasePrice() const { return m_purchasePrice; }
    void setPurchasePrice(const QString &text);
    [[nodiscard]] bool gstEnabled() const { return m_gstEnabled; }
    void setGstEnabled(bool on);
    [[nodiscard]] int gstMode() const { return static_cast<int>(m_gstMode); }
    void setGstMode(int mode);
    [[nodiscard]] QString gstRate() const { return m_gstRate; }
    void setGstRate(const QString &text);
    [[nodiscard]] QString baseSellingPrice() const { return m_baseSellingPrice; }
    void setBaseSellingPrice(const QString &text);
    [[nodiscard]] QString basePurchasePrice() const;
    [[nodiscard]] QDate expiryDate() const { return m_form.expiryDate.value_or(QDate()); }
    void setExpiryDate(const QDate &date);
    [[nodiscard]] QString expiryText() const;
    [[nodiscard]] static QDate firstExpiryDate();
    [[nodiscard]] static QDate lastExpiryDate();
    [[nodiscard]] QString hsn() const { return m_hsn; }
    void setHsn(const QString &text);
    [[nodiscard]] QString mrp() const { return m_mrp; }
    void setMrp(const QString &text);
    [[nodiscard]] QString quantity() const { return m_quantity; }
    void setQuantity(const QString &text);
    [[nodiscard]] QString unit() const { return m_unit; }
    void setUnit(const QString &text);
    [[nodiscard]] QString barCode() const { return m_barCode; }
    void setBarCode(const QString &text);
    [[nodiscard]] static bool canScan() { return true; }

    [[nodiscard]] QString sellingPriceError() const { return m_errors.sellingPrice; }
    [[nodiscard]] QString baseSellingPriceError() const { return m_errors.baseSellingPrice; }
    [[nodiscard]] QString purchasePriceError() const { return m_errors.purchasePrice; }
    [[nodiscard]] QString gstRateError() const { return m_errors.gstRate; }
    [[nodiscard]] QString mrpError() const { return m_errors.mrp; }
    [[nodiscard]] QString quantityError() const { return m_errors.quantity; }

    [[nodiscard]] SubProductRows *subProducts() const { return m_rows; }
    [[nodiscard]] int suggestionRow() const { return m_suggestionRow; }
    [[nodiscard]] QStringList suggestions() const;
    /** The form as it stands (what the computation last wrote). */
    [[nodiscard]] const ProductFormInput &form() const { return m_form; }

    /** Taps on the picture box: this client adds no picture. */
    Q_INVOKABLE void _onTapImage();
    /** The scan button: the camera scanner's code, when one was read, becomes the barcode. */
    Q_INVOKABLE void scanBarcode();
    Q_INVOKABLE void clearExpiryDate();

    /** "Sub Products": one more empty row. */
    Q_INVOKABLE void addSubProductRow();
    Q_INVOKABLE void removeSubProductRow(int row);
    /** Each change of a row's name: suggestions follow after the type-ahead pause. */
    Q_INVOKABLE void subProductNameEdited(int row, const QString &text);
    Q_INVOKABLE void subProductQuantityEdited(int row, const QString &text);
    /** A suggestion chosen for the row being typed: its name and its product. */
    Q_INVOKABLE void chooseSuggestion(int index);
    Q_INVOKABLE void dismissSuggestions();

    /** "Save". */
    Q_INVOKABLE void _onTapSave();
    /** The save, for tests: true when the product was stored and the editor closed. */
    QCoro::Task<bool> save();
    /** Loading the product of an edit or a copy, for tests. */
    QCoro::Task<> load(QString id);
    QCoro::Task<> scan();

Q_SIGNALS:
    void routeArgumentChanged();
    void loadingChanged();
    void formChanged();
    void errorsChanged();
    void suggestionsChanged();
    /** A row was added: the form scrolls to its end. */
    void rowAdded();

protected:
    void opened() override;

private:
    struct Errors
    {
        QString sellingPrice;
        QString baseSellingPrice;
        QString purchasePrice;
        QString gstRate;
        QString mrp;
        QString quantity;
        friend bool operator==(const Errors &, const Errors &) = default;
    };
    struct Suggestion
    {
        QString name;
        QString id;
    };

    void showLoaded(const ProductFormInput &loaded);
    void compute();
    void setText(QString &field, const QString &text);
    [[nodiscard]] Errors check() const;
    /** The form to send, from the fields; nothing when a field is wrong. */
    void takeFields();
    /** The rows as components; a message on each row that cannot be one. */
    QCoro::Task<std::optional<QList<SubProduct>>> components();
    QCoro::Task<> suggest(int row, QString text, quint64 generation);
    void setErrors(Errors errors);

    CreateProductArgs m_args;
    ProductFormInput m_form;
    ProductCubit m_cubit;
    GstComputation::Mode m_gstMode = GstComputation::Mode::Included;
    bool m_gstEnabled = false;
    bool m_loading = false;
    /** The stock as loaded for an edit: sent again only when it was changed. */
    std::optional<QString> m_loadedQuantity;

    QString m_name;
    QString m_batchNumber;
    QString m_sellingPrice;
    QString m_purchasePrice;
    QString m_gstRate;
    QString m_baseSellingPrice;
    QString m_hsn;
    QString m_mrp;
    QString m_quantity;
    QString m_unit;
    QString m_barCode;
    Errors m_errors;

    SubProductRows *m_rows;
    QTimer m_typeAhead;
    int m_pendingSuggestionRow = -1;
    int m_suggestionRow = -1;
    QList<Suggestion> m_suggestions;
    quint64 m_suggestionGeneration = 0;
};
