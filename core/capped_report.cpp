/*
 * Builds a report as one string in which headings are free and lines count towards the limit.
 */
#include "core/capped_report.h"

namespace quillmark {

std::string couldNotLine(std::size_t count, std::string_view total, std::string_view outcome)
{
    return std::to_string(count) + " of " + std::string(total) + " could not " + std::string(outcome) + ":";
}

void CappedReport::addHeading(std::string_view heading)
{
    text_ += heading;
    text_ += '\n';
}

void CappedReport::addLine(std::string_view line)
{
    if (shown_ == maxLines_) {
        ++left_;
        return;
    }
    addHeading(line);
    ++shown_;
}

std::string CappedReport::text() const
{
    std::string text = text_;
    if (left_ > 0)
        text += "... and " + std::to_string(left_) + " more.\n";
    // Both the pieces and the closing count end in a newline, so exactly one character goes.
    if (!text.empty())
        text.pop_back();
    return text;
}

}  // namespace quillmark
