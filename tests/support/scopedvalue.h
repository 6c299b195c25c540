#pragma once

#include <utility>

/**
 * Sets a variable for as long as it lives and puts the old value back after,
 * also when the test fails half-way:
 *
 *     const ScopedValue shortWait(Delays::splashRedirect, 20ms);
 */
template <class T> class ScopedValue
{
public:
    template <class U> ScopedValue(T &variable, U &&value) : m_variable(variable), m_saved(variable)
    {
        m_variable = std::forward<U>(value);
    }
    ~ScopedValue() { m_variable = std::move(m_saved); }
    ScopedValue(const ScopedValue &) = delete;
    ScopedValue &operator=(const ScopedValue &) = delete;

private:
    T &m_variable;
    T m_saved;
};

template <class T, class U> ScopedValue(T &, U &&) -> ScopedValue<T>;
