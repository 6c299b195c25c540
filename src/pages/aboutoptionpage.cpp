/*
 * Switches between the list and its text pages; back() pops only from the list.
 */
#include "aboutoptionpage.h"

#include "app/navigator.h"

void AboutOptionPage::show(Shown shown)
{
    assign(m_shown, shown, &AboutOptionPage::shownChanged);
}

void AboutOptionPage::back()
{
    if (m_shown != Shown::Options) {
        show(Shown::Options);
        return;
    }
    navigator().pop();
}
