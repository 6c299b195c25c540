/*
 * Runs a page's one-time opening and counts its running operations, so that busyChanged fires only
 * when the first scope starts and the last one ends.
 */
#include "pageobject.h"

#include "app/globalservices.h"
#include "core/locator.h"

PageObject::PageObject(QObject *parent) : QObject(parent) {}

PageObject::~PageObject() = default;

void PageObject::open()
{
    if (m_opened)
        return;
    // Set before the call, so an opened() that calls open() again does not recurse.
    m_opened = true;
    opened();
}

Navigator &PageObject::navigator()
{
    return *globals().navigator();
}

GlobalServices &PageObject::globals()
{
    return locator().get<GlobalServices>();
}

PageObject::BusyScope::BusyScope(PageObject *page) : m_page(page)
{
    if (++m_page->m_busy == 1)
        Q_EMIT m_page->busyChanged();
}

PageObject::BusyScope::~BusyScope()
{
    if (m_page && --m_page->m_busy == 0)
        Q_EMIT m_page->busyChanged();
}
