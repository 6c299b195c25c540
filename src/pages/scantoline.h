#pragma once

#include <QCoroTask>
#include <QString>

class DraftOrder;
class QObject;

/** What became of one scanned code. */
struct ScanResult
{
    enum class Kind {
        /** A new line (quantity 1, or a scale label's weight). */
        Added,
        /** The product's line already there got the quantity added. */
        Raised,
        /** Refused: the product already has a line ("Product already present"). */
        AlreadyPresent,
        /** No product has this code ("Product not found", or the backend's own message). */
        NotFound,
        /** A scale label refused: wrong check digit, no quantity, or no price to weigh by. */
        BadLabel,
        /** Nothing was scanned (a cancelled camera scan, Enter alone): no request was sent. */
        Empty,
        /** The lookup or the camera failed; said with a message. */
        Failed,
        /** The screen closed while the lookup ran: nothing was changed. */
        Abandoned,
    };

    Kind kind = Kind::Empty;
    /** The row of the line added or raised; -1 otherwise. */
    int row = -1;
};

/**
 * How a scanned code becomes a line of the bill being made, in one place for
 * every entry screen.
 *
 * The estimate and sales-return screens' "Scan barcode" button:
 *
 *     void CreateEstimate::_searchProductByBarcode()
 *     {
 *         launch(ScanToLine::scanWithCamera(draft(), this));
 *     }
 *
 * The sale screen, for each code of its keyboard scanner listener:
 *
 *     launch(ScanToLine::addCode(code, draft(), ScanToLine::keyboardRules, this));
 *
 * Every path: an empty code sends no request; the product is looked up by
 * the code as one path segment (GET "/inventory/barcode/{code}"); a code
 * that finds no product says "Product not found" (unless the backend said
 * why itself); a failed lookup adds nothing and says so. There is no stock
 * test. When the screen (`owner`) closes before the answer, nothing changes.
 *
 * Weighing-scale labels (preference "scale-label-preference", off by
 * default): a code of the configured label format is looked up by its item
 * code and adds the weight in kilograms as the quantity (a price label: the
 * quantity that costs the printed price at the product's selling price),
 * also onto a line of the same product that is already there. A label with a
 * wrong check digit, no quantity, or a product without a price is refused
 * with a message and changes nothing.
 */
namespace ScanToLine {

/** What happens when the scanned product already has a line. */
enum class OnExisting {
    /** Its quantity goes up by one (estimate, sales return). */
    RaiseQuantity,
    /** Nothing is added; info "Product already present" (sale). */
    Refuse,
};

struct Rules
{
    OnExisting existing = OnExisting::RaiseQuantity;
    /** Blanks typed among the characters are dropped before the lookup. */
    bool removeWhiteSpace = false;
};

/** The camera path: the code as the camera read it; a known product gets one more. */
inline constexpr Rules cameraRules{OnExisting::RaiseQuantity, false};
/** The sale screen's keyboard scanner: blanks removed; a product already billed is refused. */
inline constexpr Rules keyboardRules{OnExisting::Refuse, true};

/** Messages of the operation. */
inline const QString notFoundText = QStringLiteral("Product not found");
inline const QString alreadyPresentText = QStringLiteral("Product already present");
inline const QString lookupFailedText = QStringLiteral("Product lookup failed, try again");
inline const QString scanFailedText = QStringLiteral("Camera scan failed");
inline const QString wrongCheckDigitText =
    QStringLiteral("Scale label misread (wrong check digit), scan it again");
inline const QString noQuantityText = QStringLiteral("The scale label shows no quantity");
inline const QString noPriceText =
    QStringLiteral("The product has no selling price to weigh the label's price by");

/**
 * Looks `code` up and adds its product to `draft` by `rules`. `owner` is the
 * screen asking; when it is destroyed before the answer, nothing changes.
 */
QCoro::Task<ScanResult> addCode(QString code, DraftOrder *draft, Rules rules, const QObject *owner);

/**
 * The camera scan: shows the blocking loader, asks the camera scanner for one
 * code, vibrates when one was read, adds it by `cameraRules`, and closes the
 * loader, whatever happened (a cancel, a refused camera, a failed scanner, a
 * failed lookup). The sale screen passes its own rule for a product already
 * billed (`OnExisting::Refuse`).
 */
QCoro::Task<ScanResult> scanWithCamera(DraftOrder *draft, const QObject *owner,
                                       Rules rules = cameraRules);

} // namespace ScanToLine
