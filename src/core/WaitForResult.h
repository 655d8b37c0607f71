#pragma once

#include "core/QiroError.h"

#include <qcoro/qcorotask.h>

#include <optional>

// Runs a task to its end in a nested event loop and returns its result, for
// callers outside coroutines (the command-line tool, tests). QCoro::waitFor
// itself needs a default-constructible result, which Result is not.
template <typename T>
Result<T> waitForResult(QCoro::Task<Result<T>> task)
{
    std::optional<Result<T>> result;
    QCoro::waitFor([&]() -> QCoro::Task<> { result = co_await std::move(task); }());
    return std::move(*result);
}
