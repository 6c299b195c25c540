#include "aboutoptionpage.h"

#include "app/globalservices.h"
#include "core/locator.h"

void AboutOptionPage::show(Shown shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

void AboutOptionPage::back()
{
    if (m_shown != Shown::Options) {
        show(Shown::Options);
        return;
    }
    locator().get<GlobalServices>().navigator()->pop();
}
