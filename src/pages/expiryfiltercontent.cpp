/*
 * Keeps the chosen number of days, set from a radio choice or typed text through setDays(), which
 * signals real changes only.
 */
#include "expiryfiltercontent.h"

#include "core/typednumber.h"

void ExpiryFilterContent::choose(int days)
{
    if (!choices().contains(days))
        return;
    if (m_chosen != days) {
        m_chosen = days;
        Q_EMIT chosenChanged();
    }
    // Runs even for the marked choice: with 30 marked and 45 typed, choosing 30 again restores 30.
    setDays(days);
}

void ExpiryFilterContent::customEdited(const QString &text)
{
    const auto typed = tavlo::TypedNumber::read(text, 5, 0);
    if (!typed.ok() || *typed.value > maxDays)
        return;
    setDays(static_cast<int>(*typed.value));
}

void ExpiryFilterContent::setDays(int days)
{
    if (days == m_days)
        return;
    m_days = days;
    Q_EMIT daysChanged();
}
