#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

/**
 * The list part of every screen that fetches records in pages or by search
 * (products, parties, expenses, online orders, report rows); `PagedListModel<Record>`
 * below adds the records and their roles.
 *
 * - `fetchMore()` asks for the next page and appends it (rows inserted, no reset,
 *   so a view keeps its delegates); ignored while a page is loading or when the
 *   last page has arrived.
 * - `search(text)` (or setting `query`) and `reload()` start over from page 1; the
 *   rows stay until the new first page arrives and replaces them: rows in both
 *   lists change in place (a view rebinds its delegates instead of making new
 *   ones), the rest are removed or inserted, then `replaced()` is emitted (a view
 *   shows the list from its start).
 * - Only the answer to the latest request counts: an answer to a request made
 *   before a search or reload is dropped when it arrives.
 * - A failed page clears `loading`, sets `error` and keeps the page number:
 *   `retry()` (or the next `fetchMore()`) asks for the same page again.
 * - A page shorter than the page size (or one the fetch marks as the last) ends
 *   `hasMore`.
 */
class PagedListModelBase : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PagedListModel)
    QML_UNCREATABLE("Screens create their paged lists in C++")
    Q_DISABLE_COPY_MOVE(PagedListModelBase)

    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /** Why the last request failed; empty when it did not. */
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int pageSize READ pageSize CONSTANT)

public:
    /** What a fetch is asked for: a page (from 1) of `pageSize` records, for the query text. */
    struct PageRequest
    {
        int page = 1;
        int pageSize = 20;
        QString query;
    };

    ~PagedListModelBase() override;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] int pageSize() const { return m_pageSize; }
    /** The page the next `fetchMore()` asks for. */
    [[nodiscard]] int nextPage() const { return m_nextPage; }

    using QAbstractListModel::fetchMore;
    /** Loads the next page (the first one after a search or reload). */
    Q_INVOKABLE void fetchMore();
    /** Sets the query and starts over from page 1. */
    Q_INVOKABLE void search(const QString &text);
    void setQuery(const QString &text) { search(text); }
    /** Starts over from page 1 with the current query. */
    Q_INVOKABLE void reload();
    /** After a failure: asks for the failed page again. */
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void loadingChanged();
    void errorChanged();
    void hasMoreChanged();
    void countChanged();
    void queryChanged();
    /** The rows were replaced by the first page of a new search or reload. */
    void replaced();

protected:
    explicit PagedListModelBase(int pageSize, QObject *parent);

    /**
     * Starts the fetch of `request`; the subclass hands its answer to `pageArrived`
     * or `pageFailed` with the same `generation`.
     */
    virtual void startFetch(PageRequest request, quint64 generation) = 0;
    /**
     * True when the answer of `generation` still counts; it then becomes the
     * answer being applied and `loading` ends.
     */
    [[nodiscard]] bool takeAnswer(quint64 generation);
    /** Whether the answer being applied replaces the rows (first page) or appends. */
    [[nodiscard]] bool replacing() const { return m_replaceOnNext; }
    /** After the rows of a page were applied: `received` records came for this page. */
    void pageApplied(qsizetype received, bool last);
    void pageFailed(const QString &why);

private:
    void request();
    void setLoading(bool loading);
    void setError(const QString &error);
    void setHasMore(bool hasMore);

    int m_pageSize;
    int m_nextPage = 1;
    bool m_replaceOnNext = true;
    bool m_loading = false;
    bool m_hasMore = true;
    QString m_error;
    QString m_query;
    quint64 m_generation = 0;
};

/**
 * A paged list of `Record`s with a role table:
 *
 *     using ProductListModel = PagedListModel<std::shared_ptr<Product>>;
 *     auto *products = new ProductListModel(
 *         [service](PageRequest request) -> QCoro::Task<ProductListModel::Page> {
 *             ... co_await the service, then co_return a Page ...
 *         },
 *         {{"name", [](const auto &p) { return QVariant(p->name.value_or(QString())); }},
 *          {"stock", [](const auto &p) { return QVariant(p->quantity); }}},
 *         20, this);
 *     products->setKey([](const auto &p) { return p->_id.value_or(QString()); });
 *     products->fetchMore();
 *
 * The fetch is a coroutine; it may outlive the model (its answer is then
 * dropped), and the model keeps a copy of the callable alive until it ends, so
 * a capturing lambda is safe. With a key set, an appended record whose key is already listed is
 * left out.
 */
template <typename Record> class PagedListModel final : public PagedListModelBase
{
public:
    /** The answer to a page request: the records, or a failure with its reason. */
    struct Page
    {
        std::optional<QList<Record>> records;
        QString error;
        /** The fetch knows there is nothing after this page (a list that is not paged). */
        bool last = false;

        static Page of(QList<Record> records, bool last = false)
        {
            return Page{std::move(records), QString(), last};
        }
        static Page failure(QString why) { return Page{std::nullopt, std::move(why), false}; }
    };
    using Fetch = std::function<QCoro::Task<Page>(PageRequest)>;
    /** One role: its QML name and how a record gives its value. */
    struct Role
    {
        QByteArray name;
        std::function<QVariant(const Record &)> value;
    };
    using Key = std::function<QString(const Record &)>;

    PagedListModel(Fetch fetch, std::vector<Role> roles, int pageSize = 20,
                   QObject *parent = nullptr)
        : PagedListModelBase(pageSize, parent), m_fetch(std::move(fetch)), m_roles(std::move(roles))
    {}

    /** Records with the same key are listed once: a later one is left out. Set it before loading. */
    void setKey(Key key) { m_key = std::move(key); }

    [[nodiscard]] const QList<Record> &records() const { return m_records; }
    [[nodiscard]] const Record &at(int row) const { return m_records.at(row); }

    /** Replaces one record (dataChanged for its row); false for a bad row. */
    bool setRecord(int row, Record record)
    {
        if (row < 0 || row >= m_records.size())
            return false;
        if (m_key) {
            m_keys.remove(m_key(m_records.at(row)));
            m_keys.insert(m_key(record));
        }
        m_records[row] = std::move(record);
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed);
        return true;
    }

    /** Removes one record (a deleted item leaves the list at once); false for a bad row. */
    bool removeRecord(int row)
    {
        if (row < 0 || row >= m_records.size())
            return false;
        if (m_key)
            m_keys.remove(m_key(m_records.at(row)));
        beginRemoveRows(QModelIndex(), row, row);
        m_records.removeAt(row);
        endRemoveRows();
        Q_EMIT countChanged();
        return true;
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_records.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.parent().isValid() || index.row() >= m_records.size())
            return {};
        const auto at = static_cast<size_t>(role - Qt::UserRole - 1);
        if (role <= Qt::UserRole || at >= m_roles.size())
            return {};
        return m_roles[at].value(m_records.at(index.row()));
    }

    [[nodiscard]] QHash<int, QByteArray> roleNames() const override
    {
        QHash<int, QByteArray> names;
        for (size_t i = 0; i < m_roles.size(); ++i)
            names.insert(Qt::UserRole + 1 + static_cast<int>(i), m_roles[i].name);
        return names;
    }

protected:
    void startFetch(PageRequest request, quint64 generation) override
    {
        QCoro::connect(run(std::make_shared<Fetch>(m_fetch), std::move(request)), this,
                       [this, generation](Page page) { answer(generation, std::move(page)); });
    }

private:
    /**
     * Runs a copy of the fetch: a lambda coroutine reads its captures from the
     * callable, which must outlive the model when the model goes first.
     */
    static QCoro::Task<Page> run(std::shared_ptr<Fetch> fetch, PageRequest request)
    {
        co_return co_await (*fetch)(std::move(request));
    }

    void answer(quint64 generation, Page page)
    {
        if (!takeAnswer(generation))
            return;
        if (!page.records) {
            pageFailed(page.error);
            return;
        }
        const qsizetype received = page.records->size();
        if (replacing())
            replaceWith(std::move(*page.records));
        else
            append(std::move(*page.records));
        pageApplied(received, page.last);
    }

    void replaceWith(QList<Record> records)
    {
        if (m_records.isEmpty()) {
            append(std::move(records));
            return;
        }
        m_keys.clear();
        records = unlisted(std::move(records));
        const auto oldCount = static_cast<int>(m_records.size());
        const auto newCount = static_cast<int>(records.size());
        const int kept = std::min(oldCount, newCount);
        if (newCount < oldCount) {
            beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
            m_records.remove(newCount, oldCount - newCount);
            endRemoveRows();
        }
        for (int row = 0; row < kept; ++row)
            m_records[row] = std::move(records[row]);
        if (kept > 0)
            Q_EMIT dataChanged(index(0), index(kept - 1));
        if (newCount > oldCount) {
            beginInsertRows(QModelIndex(), oldCount, newCount - 1);
            for (int row = oldCount; row < newCount; ++row)
                m_records.append(std::move(records[row]));
            endInsertRows();
        }
        if (newCount != oldCount)
            Q_EMIT countChanged();
        Q_EMIT replaced();
    }

    void append(QList<Record> records)
    {
        records = unlisted(std::move(records));
        if (records.isEmpty())
            return;
        const auto first = static_cast<int>(m_records.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(records.size()) - 1);
        m_records.append(std::move(records));
        endInsertRows();
        Q_EMIT countChanged();
    }

    /** With a key: the records whose key is not listed yet (and not twice), now listed. */
    QList<Record> unlisted(QList<Record> records)
    {
        if (!m_key)
            return records;
        QList<Record> fresh;
        for (auto &record : records) {
            const QString key = m_key(record);
            if (m_keys.contains(key))
                continue;
            m_keys.insert(key);
            fresh.append(std::move(record));
        }
        return fresh;
    }

    Fetch m_fetch;
    std::vector<Role> m_roles;
    Key m_key;
    QSet<QString> m_keys;
    QList<Record> m_records;
};
