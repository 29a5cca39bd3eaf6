#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The search text of a list's type-to-find: keys typed within 500 ms of
// each other build one text, Backspace takes its last character away.
class TypeToFind {
public:
    using Clock = std::function<std::int64_t()>;  // milliseconds, never going back

    static constexpr std::int64_t resetAfterMs = 500;

    explicit TypeToFind(Clock clock = steadyMilliseconds);

    void setClock(Clock clock);
    const QString& press(QChar key);
    const QString& text() const { return text_; }

    static std::int64_t steadyMilliseconds();

private:
    Clock clock_;
    QString text_;
    std::int64_t lastKeyMs_ = 0;
    bool hadKey_ = false;
};
