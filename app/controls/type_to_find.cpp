/*
 * Builds the search text key by key, timing each key against the one before through a replaceable
 * clock.
 */
#include "app/controls/type_to_find.h"

#include <chrono>
#include <utility>

TypeToFind::TypeToFind(Clock clock) : clock_(std::move(clock)) {}

void TypeToFind::setClock(Clock clock)
{
    clock_ = std::move(clock);
    hadKey_ = false;
}

std::int64_t TypeToFind::steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const QString& TypeToFind::press(QChar key)
{
    const auto now = clock_();
    // The pause is measured from the last key, not the first: keys at 0, 499 and 998 ms make one
    // text, and one at 1498 starts afresh.
    if (hadKey_ && now - lastKeyMs_ >= resetAfterMs)
        text_.clear();
    lastKeyMs_ = now;
    hadKey_ = true;
    if (key == QLatin1Char('\b'))
        text_.chop(1);
    else
        text_.append(key);
    return text_;
}
