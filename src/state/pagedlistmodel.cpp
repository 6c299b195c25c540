/*
 * Keeps the paging state and decides which answer still counts, while the subclass fetches and
 * holds the rows. Loads go through request(), which gives startFetch a generation number; the
 * subclass brings that number back to takeAnswer and, if it is accepted, finishes with pageApplied
 * or pageFailed.
 */
#include "pagedlistmodel.h"

#include "core/logging.h"

PagedListModelBase::PagedListModelBase(int pageSize, QObject *parent)
    : QAbstractListModel(parent), m_pageSize(pageSize > 0 ? pageSize : 1)
{}

PagedListModelBase::~PagedListModelBase() = default;

void PagedListModelBase::fetchMore()
{
    if (m_loading || !m_hasMore)
        return;
    request();
}

void PagedListModelBase::search(const QString &text)
{
    if (text != m_query) {
        m_query = text;
        Q_EMIT queryChanged();
    }
    reload();
}

void PagedListModelBase::reload()
{
    m_nextPage = 1;
    // Stays set until a page is applied, so a retry after a failed first page still replaces the
    // old rows.
    m_replaceOnNext = true;
    setHasMore(true);
    request();
}

void PagedListModelBase::retry()
{
    if (m_error.isEmpty() || m_loading)
        return;
    request();
}

void PagedListModelBase::request()
{
    // A new generation: whatever answer is still on its way no longer counts.
    const quint64 generation = ++m_generation;
    setError(QString());
    setLoading(true);
    startFetch(PageRequest{m_nextPage, m_pageSize, m_query}, generation);
}

bool PagedListModelBase::takeAnswer(quint64 generation)
{
    if (generation != m_generation) {
        qCDebug(lcState) << "paged list: dropped the answer of an older request";
        return false;
    }
    // Reached only by the latest request; a dropped answer leaves loading on for the newer one.
    setLoading(false);
    return true;
}

void PagedListModelBase::pageApplied(qsizetype received, bool last)
{
    ++m_nextPage;
    m_replaceOnNext = false;
    // With a page size of 20, 19 records end the list and 20 do not, so a list of exactly 40 may
    // need a third, empty page.
    setHasMore(!last && received >= m_pageSize);
}

void PagedListModelBase::pageFailed(const QString &why)
{
    // The error must not be empty, because retry() takes an empty one to mean that nothing failed.
    setError(why.isEmpty() ? QStringLiteral("Could not load the list") : why);
}

void PagedListModelBase::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void PagedListModelBase::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void PagedListModelBase::setHasMore(bool hasMore)
{
    if (hasMore == m_hasMore)
        return;
    m_hasMore = hasMore;
    Q_EMIT hasMoreChanged();
}
