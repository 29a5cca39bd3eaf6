/*
 * Escapes control bytes in one pass, so a line break inside a name cannot split a message.
 */
#include "core/message_text.h"

namespace quillmark {

std::string oneLine(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed: without this, UTF-8 bytes from 0x80 up would compare below
        // 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace quillmark
