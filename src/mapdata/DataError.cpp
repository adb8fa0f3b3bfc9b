/*
 * Turns a byte offset into a line and column by scanning the text from its start, and builds the
 * positioned DataError from that.
 */
#include "mapdata/DataError.h"

#include <algorithm>

std::string describe_position(std::string_view text, std::size_t offset) {
    // An offset past the end, npos included, is reported as the end of the text.
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t column = 1;
    for (std::size_t i = line_start; i < offset; ++i) {
        // Continuation bytes add no column: after a two-byte "é" the column is 2.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + " (byte " +
           std::to_string(offset) + ")";
}

DataError data_error_at(std::string_view source, std::string_view text, std::size_t offset,
                        std::string_view fault) {
    return DataError(std::string(source) + ": " + describe_position(text, offset) + ": " +
                     std::string(fault));
}
