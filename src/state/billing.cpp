/*
 * Holds one draft per order kind and empties them together with the bill maps; the drafts are
 * children of the store, which deletes them.
 */
#include "billing.h"

#include "draftorder.h"

Billing::Billing(QObject *parent) : QObject(parent)
{
    for (const OrderType type :
         {OrderType::sale, OrderType::purchase, OrderType::estimate, OrderType::saleReturn})
        m_drafts.at(static_cast<size_t>(type)) = new DraftOrder(type, this);
}

Billing::~Billing() = default;

DraftOrder *Billing::draft(OrderType type) const
{
    const auto at = static_cast<size_t>(type);
    // The bounds test turns a type beyond the four slots into null, where at() would fail.
    return at < m_drafts.size() ? m_drafts.at(at) : nullptr;
}

void Billing::removeAll()
{
    m_sales.clear();
    m_purchases.clear();
    for (DraftOrder *draft : m_drafts)
        draft->clear();
    Q_EMIT changed();
}
