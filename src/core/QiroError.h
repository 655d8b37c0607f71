#pragma once

#include <QString>

#include <exception>
#include <utility>
#include <variant>

// A failure as a value: where it comes from, a code and a description that is
// already in the interface language of the moment it was raised. It can also
// be thrown out of a coroutine and caught by the caller that awaits it.
struct QiroError : std::exception
{
    QString domain;
    int code = 0;
    QString description;

    QiroError() = default;
    QiroError(QString d, int c, QString text)
        : domain(std::move(d)), code(c), description(std::move(text)), m_what(description.toUtf8())
    {}

    const char *what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const QiroError &a, const QiroError &b)
    {
        return a.domain == b.domain && a.code == b.code && a.description == b.description;
    }

private:
    QByteArray m_what;
};

// Either a value or the error that kept it from being made.
template <typename T>
class Result
{
public:
    Result(T value) : m_v(std::move(value)) {}
    Result(QiroError error) : m_v(std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<0>(m_v); }
    T &&value() && { return std::get<0>(std::move(m_v)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &std::get<0>(m_v); }
    const QiroError &error() const { return std::get<1>(m_v); }

private:
    std::variant<T, QiroError> m_v;
};
