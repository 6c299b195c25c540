/*
 * Keeps an editor's state twice: the texts on screen in the m_ fields, and the product data in
 * m_form. Setters copy price inputs into m_form and call compute(), which lets GstComputation fill
 * in the derived amounts and writes derived texts back to the fields. The route argument must be
 * set before opened(), which starts load() for an edit or a copy. Saving runs takeFields(),
 * check() and components() in that order and sends only when all of them pass. Waiting work runs
 * in coroutines, so a generation counter drops suggestion answers that have gone stale.
 */
#include "createproduct.h"

#include "app/globalservices.h"
#include "app/navigator.h"
#include "core/delays.h"
#include "core/locator.h"
#include "core/logging.h"
#include "core/textforms.h"
#include "core/typednumber.h"
#include "platform/camerascanner.h"
#include "platform/haptics.h"
#include "services/productservice.h"
#include "services/searchproductservices.h"

#include <QRegularExpression>

using tavlo::TypedNumber;

namespace {

const QString kPlaceholderImage = QStringLiteral("qrc:/assets/images/image_placeholder.png");
const QString kCommaMessage = QStringLiteral("(,) characters are not allowed");
const QString kMaximumMessage = QStringLiteral("Maximum value is 99999");
/** The largest stock or component quantity the editor takes. */
constexpr double kMaxQuantity = 99999;
/** How far ahead an expiry date may be chosen. */
constexpr int kExpiryDays = 1095;

/** A loaded text as a field shows it: "null" (and nothing) as empty. */
QString shown(const std::optional<QString> &text)
{
    // The || binds tighter than ?:, so *text is read only when there is a text. A rate loaded as
    // "null" therefore shows as an empty field.
    return !text || tavlo::isNullText(*text) ? QString() : *text;
}

/** A field's text as the form keeps it: blanks only count as nothing. */
std::optional<QString> typed(const QString &text)
{
    // "  ab " is kept as "ab", while "   " becomes no value at all.
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

/** The message for a typed amount; empty when it is fine (an empty text is fine too). */
QString amountProblem(const QString &text, const QString &what)
{
    if (text.contains(QLatin1Char(',')))
        return kCommaMessage;
    // Empty passes here, so a caller that requires a value has to test for it separately, as
    // check() does for the prices.
    const TypedNumber number = TypedNumber::read(text);
    switch (number.problem) {
    case TypedNumber::Problem::None:
    case TypedNumber::Problem::Empty:
        return {};
    case TypedNumber::Problem::Negative:
        return QStringLiteral("%1 can't be negative").arg(what);
    case TypedNumber::Problem::TooLarge:
        return QStringLiteral("%1 is too large").arg(what);
    case TypedNumber::Problem::TooPrecise:
        return QStringLiteral("Use at most 4 decimals");
    // Leaves the switch for the general message below. There is no default label, so a compiler
    // can warn when a new Problem is added without a case.
    case TypedNumber::Problem::NotANumber:
        break;
    }
    return QStringLiteral("%1 is not a number").arg(what);
}

/** The message for a typed quantity of at most 99999; empty when it is fine or empty. */
QString quantityProblem(const QString &text, const QString &commaMessage)
{
    // The comma text comes from the caller because the stock field and the component rows word it
    // differently. It is tested first, so "1,000" gets this message and not the one for a
    // non-number.
    if (text.contains(QLatin1Char(',')))
        return commaMessage;
    const TypedNumber number = TypedNumber::read(text);
    // A number too large to read gets the same limit message as one that reads but exceeds the
    // limit: 99999 passes, 99999.5 and 100000 do not. ok() must come before the dereference, as
    // value may be unset.
    if (number.problem == TypedNumber::Problem::TooLarge ||
        (number.ok() && *number.value > kMaxQuantity))
        return kMaximumMessage;
    return amountProblem(text, QStringLiteral("Quantity"));
}

} // namespace

const QString CreateProduct::imageHint = QStringLiteral("Please use mobile version to add image");
const QString CreateProduct::pictureMissing =
    QStringLiteral("Product saved; its picture could not be attached");

// The rows model is a QObject child of the page, so it is deleted with it and needs no delete in
// the destructor.
CreateProduct::CreateProduct(QObject *parent) : PageObject(parent), m_rows(new SubProductRows(this))
{
    m_typeAhead.setSingleShot(true);
    connect(&m_typeAhead, &QTimer::timeout, this, [this] {
        // The row may have been removed between the last keystroke and the timeout.
        if (!m_rows->isValid(m_pendingSuggestionRow))
            return;
        const QString text = m_rows->rows().at(m_pendingSuggestionRow).name.trimmed();
        // Raising the counter as the lookup starts makes this lookup the current one and outdates
        // those still waiting.
        launch(suggest(m_pendingSuggestionRow, text, ++m_suggestionGeneration));
    });
}

CreateProduct::~CreateProduct() = default;

void CreateProduct::setRouteArgument(const QVariant &argument)
{
    // An argument of another type resets to default arguments, so nothing from an earlier route
    // survives.
    m_args = argument.canConvert<CreateProductArgs>() ? argument.value<CreateProductArgs>()
                                                      : CreateProductArgs{};
    Q_EMIT routeArgumentChanged();
}

void CreateProduct::opened()
{
    m_cubit.gst();
    // The id is dereferenced unchecked: mode() may differ from NewProduct only when m_args.id is
    // set.
    if (mode() != CreateProductArgs::Mode::NewProduct)
        launch(load(*m_args.id));
}

// ---- loading ----

QCoro::Task<> CreateProduct::load(QString id)
{
    // Lives in the coroutine frame, so it covers the whole wait. The id is a by-value parameter
    // for the same reason: a reference could dangle after the first suspension.
    const BusyScope busy(this);
    assign(m_loading, true, &CreateProduct::loadingChanged);
    const ApiResponse response = co_await guarded(ProductService().getProduct(id));
    assign(m_loading, false, &CreateProduct::loadingChanged);
    std::optional<ProductFormInput> loaded;
    // Starts as the request's error. When there is an inventory to parse, fromMap() gets the
    // chance to put its own reason here.
    QString why = response.errorText;
    if (response.isSuccess() && response.body.is_object() && response.body.contains("inventory"))
        loaded = ProductFormInput::fromMap(response.body["inventory"], &why);
    if (!loaded) {
        // Never a new-product form under the edit title: saving it would make a duplicate.
        qCWarning(lcPages) << "product to edit not loaded:" << why;
        // A response that carries a message gets no second snack bar, as in save().
        if (!response.message())
            globals().errorSnackBar(QStringLiteral("The product could not be loaded"));
        navigator().pop();
        co_return;
    }
    showLoaded(*loaded);
}

void CreateProduct::showLoaded(const ProductFormInput &loaded)
{
    m_form = loaded;
    // A copy must not carry what identifies the source product. Without an id it is saved as a new
    // one, and barcode and picture are not shared. "Soap" becomes "Soap (copy)".
    if (mode() == CreateProductArgs::Mode::CopyProduct) {
        m_form.id.reset();
        m_form.barCode.reset();
        m_form.image.reset();
        m_form.name = m_form.name.value_or(QString()) + QStringLiteral(" (copy)");
    }
    // When the product does not say, the mode stays as it is, which is Included on a fresh page.
    if (m_form.GSTincluded)
        m_gstMode =
            *m_form.GSTincluded ? GstComputation::Mode::Included : GstComputation::Mode::Excluded;
    // The switch follows the rate, not the loaded condition, which is overwritten below. A rate of
    // "0" is still a text and turns GST on; a missing or "null" rate turns it off.
    const QString rate = shown(m_form.gstRate);
    m_gstEnabled = !rate.isEmpty();
    m_form.condition = m_gstEnabled;

    m_name = m_form.name.value_or(QString());
    m_batchNumber = m_form.batchNumber.value_or(QString());
    m_sellingPrice = shown(m_form.sellingPrice);
    m_gstRate = rate;
    m_baseSellingPrice = shown(m_form.baseSellingPriceGst);
    if (m_baseSellingPrice.isEmpty())
        m_baseSellingPrice = QStringLiteral("0");
    m_purchasePrice = shown(m_form.purchasePrice);
    if (m_purchasePrice.isEmpty()) {
        m_purchasePrice = QStringLiteral("0");
        // The default goes into the form as well, so compute() below works from "0" and not from a
        // missing price.
        m_form.purchasePrice = m_purchasePrice;
    }
    m_hsn = shown(m_form.hsn);
    m_mrp = shown(m_form.mrp);
    m_quantity = shown(m_form.quantity);
    // Stored in the same shown form as the field, so that save() compares like with like and an
    // untouched field counts as unchanged.
    m_loadedQuantity = m_quantity;
    m_unit = m_form.unit.value_or(QString());
    m_barCode = shown(m_form.barCode);

    // Loading again replaces the rows instead of adding to them.
    m_rows->clear();
    for (const SubProduct &sub : m_form.subProducts.value_or(QList<SubProduct>{})) {
        SubProductRows::Row row;
        row.name = sub.name.value_or(QString());
        row.quantity = tavlo::shortForm(sub.quantity);
        row.inventoryId = sub.inventoryId;
        // Records which name the inventoryId belongs to. components() trusts the id only while the
        // row still has this name.
        row.knownName = row.name;
        m_rows->append(std::move(row));
    }
    // Must follow the field assignments above, since it may overwrite the two selling price texts
    // with derived ones.
    compute();
    Q_EMIT formChanged();
}

// ---- fields ----

QString CreateProduct::imageUrl() const
{
    const QString image = shown(m_form.image).trimmed();
    return image.isEmpty() ? kPlaceholderImage : image;
}

void CreateProduct::setText(QString &field, const QString &text)
{
    assign(field, text, &CreateProduct::formChanged);
}

void CreateProduct::setName(const QString &text)
{
    setText(m_name, text);
}

void CreateProduct::setBatchNumber(const QString &text)
{
    setText(m_batchNumber, text);
}

void CreateProduct::setSellingPrice(const QString &text)
{
    setText(m_sellingPrice, text);
    // In Excluded mode with GST on, the selling price is a result, so its text is not fed back as
    // input. An emptied field is not passed on either: m_form keeps the last price until
    // takeFields() reads the field at save.
    if (!text.isEmpty() && (m_gstMode == GstComputation::Mode::Included || !m_gstEnabled)) {
        m_form.sellingPrice = text;
        compute();
    }
}

void CreateProduct::setPurchasePrice(const QString &text)
{
    setText(m_purchasePrice, text);
    m_form.purchasePrice = text;
    compute();
}

void CreateProduct::setGstEnabled(bool on)
{
    if (on == m_gstEnabled)
        return;
    m_gstEnabled = on;
    // Off means the product is stored without GST.
    m_form.condition = on;
    compute();
    Q_EMIT formChanged();
}

void CreateProduct::setGstMode(int mode)
{
    // The value arrives as a plain int from QML and the cast accepts any number, so the test below
    // lets only the two known modes through.
    const auto next = static_cast<GstComputation::Mode>(mode);
    if ((next != GstComputation::Mode::Included && next != GstComputation::Mode::Excluded) ||
        next == m_gstMode)
        return;
    // The figure on screen becomes the input of the new mode.
    if (next == GstComputation::Mode::Included) {
        m_form.GSTincluded = true;
        // Switching from Excluded with a base price of 100 makes 100 the price including GST. The
        // old base text is cleared and left to compute() to fill.
        m_sellingPrice = m_baseSellingPrice;
        m_form.sellingPrice = m_sellingPrice;
        m_baseSellingPrice.clear();
    } else {
        m_form.GSTincluded = false;
        // The reverse: a selling price of 100 becomes the price before GST, and compute() derives
        // the new selling price from it.
        m_baseSellingPrice = m_sellingPrice;
        m_form.baseSellingPriceGst = m_baseSellingPrice;
    }
    // Set before compute(), which uses the mode to decide which price is the input.
    m_gstMode = next;
    compute();
    Q_EMIT formChanged();
}

void CreateProduct::setGstRate(const QString &text)
{
    setText(m_gstRate, text);
    m_form.gstRate = text;
    compute();
}

void CreateProduct::setBaseSellingPrice(const QString &text)
{
    setText(m_baseSellingPrice, text);
    // In Included mode the base price is derived, so its text does not reach the form.
    if (m_gstMode == GstComputation::Mode::Excluded) {
        m_form.baseSellingPriceGst = text;
        compute();
    }
}

QString CreateProduct::basePurchasePrice() const
{
    const QString base = shown(m_form.basePurchasePriceGst);
    return base.isEmpty() ? QStringLiteral("0") : base;
}

void CreateProduct::setExpiryDate(const QDate &date)
{
    // An invalid date stands for no date, which is how clearExpiryDate() removes one.
    const std::optional<QDate> next = date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    if (next == m_form.expiryDate)
        return;
    m_form.expiryDate = next;
    Q_EMIT formChanged();
}

void CreateProduct::clearExpiryDate()
{
    setExpiryDate(QDate());
}

QString CreateProduct::expiryText() const
{
    if (!m_form.expiryDate)
        return {};
    const QDate d = *m_form.expiryDate;
    // Day and month are not padded: the fifth of March begins with "5/3/".
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QDate CreateProduct::firstExpiryDate()
{
    return QDate::currentDate();
}

QDate CreateProduct::lastExpiryDate()
{
    return QDate::currentDate().addDays(kExpiryDays);
}

void CreateProduct::setHsn(const QString &text)
{
    setText(m_hsn, text);
}

void CreateProduct::setMrp(const QString &text)
{
    setText(m_mrp, text);
}

void CreateProduct::setQuantity(const QString &text)
{
    setText(m_quantity, text);
}

void CreateProduct::setUnit(const QString &text)
{
    setText(m_unit, text);
}

void CreateProduct::setBarCode(const QString &text)
{
    setText(m_barCode, text);
}

void CreateProduct::scanBarcode()
{
    launch(scan());
}

QCoro::Task<> CreateProduct::scan()
{
    // Holding the shared pointer keeps the scanner alive while the scan is awaited.
    const std::shared_ptr<CameraScanner> scanner = locator().getShared<CameraScanner>();
    QString code;
    try {
        code = co_await guarded(scanner->scanBarcode());
    } catch (const std::exception &error) {
        qCWarning(lcPages) << "camera scan failed:" << error.what();
        globals().errorSnackBar(QStringLiteral("Camera scan failed"));
        co_return;
    }
    // No code was read, so the barcode already in the field stays.
    if (code.isEmpty())
        co_return;
    locator().get<Haptics>().success();
    setBarCode(code);
}

void CreateProduct::compute()
{
    // Updates m_form in place and returns the texts to show. A text left unset means that field
    // keeps what was typed.
    const GstComputation::FieldTexts shownTexts = GstComputation::apply(m_form, m_gstMode);
    if (shownTexts.baseSellingPrice)
        m_baseSellingPrice = *shownTexts.baseSellingPrice;
    if (shownTexts.sellingPrice)
        m_sellingPrice = *shownTexts.sellingPrice;
    Q_EMIT formChanged();
}

void CreateProduct::_onTapImage()
{
    globals().infoSnackBar(imageHint);
}

// ---- sub-products ----

void CreateProduct::addSubProductRow()
{
    m_rows->append({});
    Q_EMIT rowAdded();
}

void CreateProduct::removeSubProductRow(int row)
{
    // Comes before the removal because suggestions refer to a row by index. With suggestions open
    // for row 2, removing row 1 would make a later choice land on the wrong row.
    dismissSuggestions();
    m_rows->remove(row);
}

void CreateProduct::subProductNameEdited(int row, const QString &text)
{
    // The inventoryId is left alone. Changing "Flour" to "Flou" breaks the link only because the
    // name no longer equals knownName; typing "Flour" again restores it without a lookup.
    m_rows->edit(row, [&text](SubProductRows::Row &r) {
        r.name = text;
        r.error.clear();
    });
    // A number or nothing gives no suggestions.
    const QString trimmed = text.trimmed();
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    // "12" and "+5" are skipped, while "12 inch pipe" is looked up.
    if (trimmed.isEmpty() || wholeNumber.match(trimmed).hasMatch()) {
        dismissSuggestions();
        return;
    }
    m_pendingSuggestionRow = row;
    // Starting a running QTimer restarts it, so a lookup begins only after a pause in typing.
    m_typeAhead.start(Delays::typeAhead);
}

void CreateProduct::subProductQuantityEdited(int row, const QString &text)
{
    m_rows->edit(row, [&text](SubProductRows::Row &r) {
        r.quantity = text;
        r.error.clear();
    });
}

QCoro::Task<> CreateProduct::suggest(int row, QString text, quint64 generation)
{
    // The counter may move during this wait: a lookup started as generation 4 is dropped if it
    // returns when the counter is at 5.
    const ProductBatch batch = co_await guarded(SearchProductServices().searchproduct(text));
    // Only the answer for the text typed last counts.
    if (generation != m_suggestionGeneration || !batch.products)
        co_return;
    m_suggestions.clear();
    for (const auto &product : std::as_const(*batch.products)) {
        // Leaves out products that cannot be linked and the product being edited. Testing for a
        // missing id first matters for a new product, whose own id is unset and would equal
        // another unset one.
        if (!product->_id || product->_id == m_form.id)
            continue;
        m_suggestions.append({product->name.value_or(QString()), *product->_id});
    }
    m_suggestionRow = m_suggestions.isEmpty() ? -1 : row;
    Q_EMIT suggestionsChanged();
}

QStringList CreateProduct::suggestions() const
{
    QStringList names;
    for (const Suggestion &s : m_suggestions)
        names.append(s.name);
    return names;
}

void CreateProduct::chooseSuggestion(int index)
{
    // The index comes from QML and may refer to a list that has since been replaced or cleared.
    if (index < 0 || index >= m_suggestions.size())
        return;
    const Suggestion chosen = m_suggestions.at(index);
    m_rows->edit(m_suggestionRow, [&chosen](SubProductRows::Row &r) {
        r.name = chosen.name;
        r.inventoryId = chosen.id;
        // Setting id and knownName together lets components() accept the row without a search,
        // even when several products share the name.
        r.knownName = chosen.name;
        r.error.clear();
    });
    dismissSuggestions();
}

void CreateProduct::dismissSuggestions()
{
    // Stopping the timer cancels a lookup not yet started, and the counter below voids one already
    // running. Both happen before the early return, because a lookup can be under way while no
    // suggestions are shown.
    m_typeAhead.stop();
    ++m_suggestionGeneration;
    if (m_suggestionRow < 0 && m_suggestions.isEmpty())
        return;
    m_suggestionRow = -1;
    m_suggestions.clear();
    Q_EMIT suggestionsChanged();
}

QCoro::Task<std::optional<QList<SubProduct>>> CreateProduct::components()
{
    QList<SubProduct> found;
    bool failed = false;
    for (int i = 0; i < m_rows->count(); ++i) {
        // A copy, because the loop may suspend below and a reference into the model could go stale
        // meanwhile.
        const SubProductRows::Row row = m_rows->rows().at(i);
        const QString name = row.name.trimmed();
        const QString quantityText = row.quantity.trimmed();
        if (name.isEmpty() && quantityText.isEmpty())
            continue; // a row left empty adds nothing
        QString error =
            quantityProblem(quantityText, QStringLiteral("(,) character are not allowed"));
        if (error.isEmpty() && quantityText.isEmpty())
            error = QStringLiteral("Enter a quantity");
        std::optional<QString> id;
        if (name.isEmpty()) {
            // Replaces any quantity message: without a name there is nothing to look up.
            error = QStringLiteral("Enter the name of a product");
        } else if (row.inventoryId && row.knownName.trimmed() == name) {
            id = row.inventoryId;
        } else if (error.isEmpty()) {
            // Reached only when the quantity is fine, so a row that fails anyway costs no request.
            const ProductBatch batch =
                co_await guarded(SearchProductServices().searchproduct(name));
            if (!batch.products) {
                error = QStringLiteral("Could not look up \"%1\"").arg(name);
            } else {
                QStringList ids;
                // The search may return similar names, so only an exact, case-sensitive match
                // counts. Looking for "Milk" ignores "Milk 1L"; two products both named "Milk" are
                // ambiguous and the user has to choose.
                for (const auto &product : std::as_const(*batch.products))
                    if (product->name == name && product->_id)
                        ids.append(*product->_id);
                if (ids.isEmpty())
                    error = QStringLiteral("No product is named \"%1\"").arg(name);
                else if (ids.size() > 1)
                    error = QStringLiteral("Several products are named \"%1\": choose one from "
                                           "the suggestions")
                                .arg(name);
                else
                    id = ids.front();
            }
        }
        if (error.isEmpty() && id && id == m_form.id)
            error = QStringLiteral("A product can't be a part of itself");
        // Also runs for a good row, which clears the message of an earlier attempt.
        m_rows->edit(i, [&error](SubProductRows::Row &r) { r.error = error; });
        if (!error.isEmpty()) {
            // The loop goes on after a failure so that every wrong row gets its message in one
            // pass.
            failed = true;
            continue;
        }
        SubProduct sub;
        sub.name = name;
        sub.inventoryId = id;
        // The dereference relies on the checks above: no error means the text is neither empty nor
        // unreadable. Two rows for the same product stay two entries.
        sub.quantity = *TypedNumber::read(quantityText).value;
        found.append(sub);
    }
    if (failed) {
        globals().errorSnackBar(QStringLiteral("Check the sub-products"));
        co_return std::nullopt;
    }
    co_return found;
}

// ---- save ----

void CreateProduct::takeFields()
{
    m_form.name = m_name;
    m_form.batchNumber = typed(m_batchNumber);
    // Only the price that is the input of the current mode is copied. The other one is left to
    // compute() at the end.
    if (m_gstMode == GstComputation::Mode::Included)
        m_form.sellingPrice = m_sellingPrice.trimmed();
    else
        m_form.baseSellingPriceGst = m_baseSellingPrice.trimmed();
    m_form.purchasePrice = typed(m_purchasePrice).value_or(QStringLiteral("0"));
    m_form.condition = m_gstEnabled;
    // With GST off the form keeps its earlier rate, and condition is what marks the product as
    // without GST.
    if (m_gstEnabled)
        m_form.gstRate = m_gstRate.trimmed();
    m_form.GSTincluded = m_gstMode == GstComputation::Mode::Included;
    m_form.hsn = typed(m_hsn);
    m_form.mrp = typed(m_mrp);
    m_form.quantity = typed(m_quantity);
    m_form.unit = m_unit;
    m_form.barCode = typed(m_barCode);
    compute();
}

CreateProduct::Errors CreateProduct::check() const
{
    Errors errors;
    // The same condition as in setSellingPrice(): with GST off the selling price is required
    // whatever the mode. The price that is not required gets no error, since its field is a
    // result.
    if (m_gstMode == GstComputation::Mode::Included || !m_gstEnabled) {
        const QString text = m_sellingPrice.trimmed();
        errors.sellingPrice = text.contains(QLatin1Char(',')) ? kCommaMessage
                              : text.isEmpty() ? QStringLiteral("Please enter selling price")
                                               : amountProblem(text, QStringLiteral("Price"));
    } else {
        const QString text = m_baseSellingPrice.trimmed();
        errors.baseSellingPrice = text.isEmpty() ? QStringLiteral("Please enter base selling price")
                                                 : amountProblem(text, QStringLiteral("Price"));
    }
    errors.purchasePrice = amountProblem(m_purchasePrice, QStringLiteral("Purchase price"));
    if (m_gstEnabled) {
        if (m_gstRate.trimmed().isEmpty())
            errors.gstRate = QStringLiteral("Enter Rate");
        else if (!GstComputation::rateOf(m_gstRate))
            errors.gstRate = QStringLiteral("Enter a rate from 0 to 100");
    }
    errors.mrp = amountProblem(m_mrp, QStringLiteral("MRP"));
    errors.quantity = quantityProblem(m_quantity, kCommaMessage);
    return errors;
}

void CreateProduct::setErrors(Errors errors)
{
    // Errors compares field by field, so an unchanged set raises no signal. An empty set clears
    // the messages on screen.
    if (errors == m_errors)
        return;
    m_errors = std::move(errors);
    Q_EMIT errorsChanged();
}

void CreateProduct::_onTapSave()
{
    // The page is passed as a parameter, not captured: the lambda object is gone once this
    // statement ends, while parameters are copied into the coroutine frame.
    launch([](CreateProduct *page) -> QCoro::Task<> {
        co_await page->save();
    }(this));
}

QCoro::Task<bool> CreateProduct::save()
{
    // There is no suspension between this test and the scope below, so a second tap cannot slip in
    // between.
    if (busy())
        co_return false;
    const BusyScope busy(this);
    dismissSuggestions();
    // Out of Excluded mode with the switch off, the selling price field is typed again.
    if (!m_gstEnabled && m_gstMode == GstComputation::Mode::Excluded)
        m_gstMode = GstComputation::Mode::Included;
    // Has to follow the mode change above, which decides the price field it reads, and precede
    // check(), because its compute() may rewrite the texts being checked.
    takeFields();
    const Errors errors = check();
    setErrors(errors);
    if (errors != Errors{})
        co_return false;
    // Done after the plain field checks, since it may have to query the backend for each row.
    const auto subProducts = co_await guarded(components());
    if (!subProducts)
        co_return false;
    m_form.subProducts = *subProducts;

    // A copy, so that leaving out the stock does not remove it from the form if the save fails and
    // is tried again. With 12 loaded and 2 sold meanwhile, an untouched "12" is left out and does
    // not overwrite the 10.
    ProductFormInput toSend = m_form;
    // An unchanged stock is not sent: sales made meanwhile stay counted.
    if (mode() == CreateProductArgs::Mode::EditProduct && m_loadedQuantity &&
        m_quantity.trimmed() == m_loadedQuantity->trimmed())
        toSend.quantity.reset();
    const ProductSave saved = co_await guarded(m_cubit.createProduct(toSend));
    if (!saved.saved) {
        // The backend's message has been shown; a failure without one is said here.
        if (!saved.response.message())
            globals().errorSnackBar(
                QStringLiteral("The product was not saved: %1").arg(saved.response.errorText));
        co_return false;
    }
    if (saved.pictureMissing)
        globals().infoSnackBar(pictureMissing);
    const auto product = ProductService::productOf(saved.response);
    // The result is a shared_ptr<Product> in both cases. It is null when the answer held no
    // readable product, so the opener must test it even after a successful save.
    navigator().pop(QVariant::fromValue(product ? std::make_shared<Product>(*product)
                                                : std::shared_ptr<Product>()));
    co_return true;
}
