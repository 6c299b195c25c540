/*
 * Turns one scanned code into a product lookup and then a line of the draft order, reporting the
 * outcome as a ScanResult. scanWithCamera obtains a code from the camera and hands it to addCode,
 * which a keyboard scanner's code enters directly. Both are coroutines, and the screen or the
 * draft can be destroyed while they wait, so both are held through QPointer and tested after a
 * wait before the draft is touched. Refusals and failures put up their message here, while an
 * empty or abandoned scan ends silently.
 */
#include "scantoline.h"

#include "app/globalservices.h"
#include "core/locator.h"
#include "core/logging.h"
#include "core/textforms.h"
#include "models/scalelabel.h"
#include "platform/camerascanner.h"
#include "platform/haptics.h"
#include "platform/preferences.h"
#include "services/productservice.h"
#include "state/draftorder.h"

#include <QPointer>

#include <exception>
#include <optional>

namespace ScanToLine {

namespace {

using Kind = ScanResult::Kind;

// Drops blanks anywhere in the code, not just at its ends: "12 34 " becomes "1234".
QString withoutWhiteSpace(const QString &code)
{
    QString kept;
    kept.reserve(code.size());
    for (const QChar c : code) {
        if (!c.isSpace())
            kept.append(c);
    }
    return kept;
}

/** The quantity a scale label stands for; nothing (with why) when it cannot be used. */
std::optional<double> labelQuantity(const ScaleLabel &label, const Product &product, QString &why)
{
    // Tested before the kind, so weight and price labels alike are refused at zero.
    if (label.value <= 0) {
        why = noQuantityText;
        return std::nullopt;
    }
    if (label.kind == ScaleLabelFormat::Value::Weight)
        return label.kilograms();
    // The price is the divisor below: zero would give no finite quantity, and a negative price a
    // negative one.
    if (product.sellingPrice <= 0) {
        why = noPriceText;
        return std::nullopt;
    }
    // A label printed at 150 rupees for a product sold at 60 gives 2.5.
    const double quantity = tavlo::roundToDecimalPlaces(label.rupees() / product.sellingPrice);
    // Tested again after rounding, because a very small printed price can round down to 0.
    if (quantity <= 0) {
        why = noQuantityText;
        return std::nullopt;
    }
    return quantity;
}

/** Says why a lookup found nothing, unless the backend's own message was already shown. */
Kind reportMissing(GlobalServices &globals, const ApiResponse &response)
{
    const bool backendSaidWhy = response.failed() && response.message().has_value();
    // A successful answer that held no product counts as not found, just like a 404; other
    // statuses give Failed.
    const bool notFound = response.isSuccess() || response.status() == 404;
    if (!backendSaidWhy)
        globals.errorSnackBar(notFound ? notFoundText : lookupFailedText);
    return notFound ? Kind::NotFound : Kind::Failed;
}

} // namespace

QCoro::Task<ScanResult> addCode(QString code, DraftOrder *draftOrder, Rules rules,
                                const QObject *owner)
{
    const QPointer<DraftOrder> draft(draftOrder);
    const QPointer<const QObject> screen(owner);
    // Remembered because a null `screen` after the wait means "destroyed" only if there was an
    // owner to begin with; a caller may pass none.
    const bool hasOwner = owner != nullptr;
    GlobalServices &globals = locator().get<GlobalServices>();

    // Done before the emptiness test, so a code made only of blanks ends as Empty without a
    // request.
    if (rules.removeWhiteSpace)
        code = withoutWhiteSpace(code);
    if (code.isEmpty() || !draft)
        co_return ScanResult{Kind::Empty};

    const ScaleLabelReading reading =
        ScaleLabelReading::read(code, locator().get<Preferences>().scaleLabelFormat());
    if (reading.kind == ScaleLabelReading::Kind::WrongCheckDigit) {
        globals.errorSnackBar(wrongCheckDigitText);
        co_return ScanResult{Kind::BadLabel};
    }
    const bool isLabel = reading.kind == ScaleLabelReading::Kind::Label;
    // A label's full code also carries its weight or price, so only the item code can identify the
    // product.
    const QString lookupCode = isLabel ? reading.label.itemCode : code;

    const ApiResponse response = co_await ProductService().getProductByBarcode(lookupCode);
    if ((hasOwner && !screen) || !draft)
        co_return ScanResult{Kind::Abandoned};

    QString why;
    const std::optional<Product> product = ProductService::productOf(response, &why);
    if (!product) {
        qCInfo(lcPages) << "scanned code" << lookupCode << "found no product:" << why;
        co_return ScanResult{reportMissing(globals, response)};
    }

    double quantity = 1;
    if (isLabel) {
        const std::optional<double> weighed = labelQuantity(reading.label, *product, why);
        if (!weighed) {
            globals.errorSnackBar(why);
            co_return ScanResult{Kind::BadLabel};
        }
        quantity = *weighed;
    }

    // Whether the product is already billed is decided now, when its answer
    // came: two quick scans of a new product give one line.
    const int existing = product->_id ? draft->rowOfProduct(*product->_id) : -1;
    // A scale label passes even under Refuse, since each weighed pack is a further quantity to
    // bill.
    if (existing >= 0 && !isLabel && rules.existing == OnExisting::Refuse) {
        globals.infoSnackBar(alreadyPresentText);
        co_return ScanResult{Kind::AlreadyPresent, existing};
    }
    // `existing` had to be read before this call, which gives the product a row; afterwards Added
    // and Raised could not be told apart.
    const int row = draft->addProduct(*product, quantity);
    co_return ScanResult{existing >= 0 ? Kind::Raised : Kind::Added, row};
}

QCoro::Task<ScanResult> scanWithCamera(DraftOrder *draftOrder, const QObject *owner, Rules rules)
{
    const QPointer<DraftOrder> draft(draftOrder);
    const QPointer<const QObject> screen(owner);
    const bool hasOwner = owner != nullptr;
    GlobalServices &globals = locator().get<GlobalServices>();
    const std::shared_ptr<CameraScanner> scanner = locator().getShared<CameraScanner>();

    // Closes whatever way this ends.
    LoaderScope loader(globals);

    QString code;
    // Separates a failed scan from a cancelled one, as `code` is empty after both.
    bool scanned = false;
    try {
        code = co_await scanner->scanBarcode();
        scanned = true;
    } catch (const std::exception &error) {
        qCWarning(lcPages) << "camera scan failed:" << error.what();
    }
    if (!scanned) {
        // Closed early so the loader is gone before the message appears; on the other paths the
        // scope closes it.
        loader.close();
        globals.errorSnackBar(scanFailedText);
        co_return ScanResult{Kind::Failed};
    }
    if ((hasOwner && !screen) || !draft)
        co_return ScanResult{Kind::Abandoned};
    if (code.isEmpty())
        co_return ScanResult{Kind::Empty};

    locator().get<Haptics>().success();
    // `owner` is still valid here because the test above returned if it had been destroyed. The
    // loader stays up until the lookup ends.
    const ScanResult result = co_await addCode(code, draft, rules, owner);
    co_return result;
}

} // namespace ScanToLine
