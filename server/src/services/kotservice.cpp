/*
 * Saves and reads kitchen tickets and pending bills, both found by shop and kotId. Creating,
 * appending and replacing pass a callback to SaveOnce, which hands it a connection; the callback
 * checks what is stored, writes through a repository on that connection and returns a finished
 * Answer. Refusals leave the callback as DomainErrors. Look-ups, lists and the removal of a bill
 * go straight to the database, without a SaveRequest.
 */
#include "services/kotservice.h"

#include "core/crypto.h"
#include "store/database.h"
#include "store/kotrepository.h"

namespace tavlo {
namespace {

using ojson = nlohmann::ordered_json;

// The record becomes JSON text here, so a save's callback returns a finished answer; ordered_json
// keeps the keys as written: success, message, kot.
Answer kotAnswer(int status, const char *message, const Kot &kot)
{
    return {status, ojson{{"success", true}, {"message", message}, {"kot", kotJson(kot)}}.dump()};
}

Answer billAnswer(int status, const char *message, const PendingBill &bill)
{
    return {
        status,
        ojson{{"success", true}, {"message", message}, {"billingOrder", billJson(bill)}}.dump()};
}

} // namespace

Answer KotService::create(const std::string &shopId, const std::string &kotId,
                          const std::vector<KotLine> &lines, const SaveRequest &request)
{
    return m_saves.run(shopId, request, [&](Connection &c) {
        KotRepository kots(c);
        const auto conflict = [] {
            return DomainError(Failure::Conflict, "A KOT with this kotId exists already");
        };
        if (kots.exists(shopId, kotId))
            throw conflict();
        Kot kot;
        kot.createdAt = m_settings.now();
        kot.id = newObjectId(kot.createdAt);
        kot.shopId = shopId;
        kot.kotId = kotId;
        kot.lines = lines;
        // A ticket stored by another save between the look-up and this insert trips the
        // constraint, and the caller gets the same Conflict as from the look-up.
        try {
            kots.create(kot);
        } catch (const ConstraintError &) {
            throw conflict();
        }
        return kotAnswer(201, "KOT saved", kot);
    });
}

Answer KotService::append(const std::string &shopId, const std::string &kotId,
                          const std::vector<KotLine> &lines, const SaveRequest &request)
{
    return m_saves.run(shopId, request, [&](Connection &c) {
        KotRepository kots(c);
        if (!kots.exists(shopId, kotId))
            throw DomainError(Failure::NotFound, "KOT not found");
        kots.append(shopId, kotId, lines);
        // Reads the ticket back so the answer carries the earlier lines too: two stored and one
        // appended give three. The dereference relies on the exists check above, made on the same
        // connection.
        return kotAnswer(200, "KOT updated", *kots.find(shopId, kotId));
    });
}

std::optional<Kot> KotService::find(const std::string &shopId, const std::string &kotId)
{
    return m_db.read([&](Connection &c) { return KotRepository(c).find(shopId, kotId); });
}

std::vector<PendingBill> PendingBillService::list(const std::string &shopId)
{
    return m_db.read([&](Connection &c) { return PendingBillRepository(c).list(shopId); });
}

Answer PendingBillService::create(const std::string &shopId, const BillForm &form,
                                  const SaveRequest &request)
{
    return m_saves.run(shopId, request, [&](Connection &c) {
        PendingBillRepository bills(c);
        const auto conflict = [] {
            return DomainError(Failure::Conflict, "A pending bill with this kotId is open already");
        };
        if (bills.find(shopId, form.kotId))
            throw conflict();
        PendingBill bill;
        bill.createdAt = bill.updatedAt = m_settings.now();
        bill.id = newObjectId(bill.createdAt);
        bill.shopId = shopId;
        bill.kotId = form.kotId;
        bill.fields = form.fields.dump();
        // As with tickets, the insert can still fail after the look-up found nothing; both ways
        // end in one message.
        try {
            bills.insert(bill);
        } catch (const ConstraintError &) {
            throw conflict();
        }
        return billAnswer(201, "Pending bill saved", bill);
    });
}

Answer PendingBillService::replace(const std::string &shopId, const std::string &kotId,
                                   const BillForm &form, const SaveRequest &request)
{
    // Refused before the save starts: a form with kotId 13 sent for bill 12 would otherwise put
    // its fields on bill 12.
    if (form.kotId != kotId)
        throw BadRequest("\"kotId\" is not the kotId of this bill");
    return m_saves.run(shopId, request, [&](Connection &c) {
        PendingBillRepository bills(c);
        if (!bills.replace(shopId, kotId, form.fields.dump(), m_settings.now()))
            throw DomainError(Failure::NotFound, "Pending bill not found");
        // A true result from replace means the bill is there to read back, so the answer shows the
        // stored record, not the form.
        return billAnswer(200, "Pending bill updated", *bills.find(shopId, kotId));
    });
}

bool PendingBillService::remove(const std::string &shopId, const std::string &kotId)
{
    return m_db.transaction(
        [&](Connection &c) { return PendingBillRepository(c).remove(shopId, kotId); });
}

} // namespace tavlo
