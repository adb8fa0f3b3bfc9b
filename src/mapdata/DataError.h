#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// A data file's text is not what we expect. what() names the file (or whatever the text came from),
// where in it when that is known, and the fault in plain words, so a player who edited a file by hand
// can find the spot.
class DataError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// "line 3, column 7 (byte 52)": lines and columns count from 1, columns in characters (UTF-8 lead
// bytes) because that is what an editor shows; the byte offset counts from 0.
std::string describe_position(std::string_view text, std::size_t offset);

// A DataError reading "<source>: line L, column C (byte O): <fault>".
DataError data_error_at(std::string_view source, std::string_view text, std::size_t offset,
                        std::string_view fault);
