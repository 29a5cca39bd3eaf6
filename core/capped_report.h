#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmark {

// The most lines that a report box lists one by one; the rest are counted.
inline constexpr int reportLineLimit = 20;

// "COUNT of TOTAL could not OUTCOME:", as "2 of 5 dropped items could not be
// listed:"; `total` holds its noun, `outcome` what did not happen ("be
// listed", "get their old names back").
std::string couldNotLine(std::size_t count, std::string_view total, std::string_view outcome);

// The text of a report box: its headings whole, and its lines up to a
// limit, after which "... and N more." counts the rest.
class CappedReport {
public:
    explicit CappedReport(int maxLines = reportLineLimit) : maxLines_(maxLines) {}

    void addHeading(std::string_view heading);
    void addLine(std::string_view line);

    bool empty() const { return text_.empty() && left_ == 0; }
    // The lines one below the other, without a newline at the end.
    std::string text() const;

private:
    int maxLines_;
    int shown_ = 0;
    std::size_t left_ = 0;
    std::string text_;
};

}  // namespace quillmark
