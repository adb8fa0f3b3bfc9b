#pragma once

#include <array>
#include <stdexcept>
#include <string_view>

// What each fuzz target does with one input, kept apart from the libFuzzer entry point so that the
// ordinary tests can replay the corpus and every past finding through the very same code without
// clang.
//
// Each function returns for any input, however broken: a refusal is a DataError, which is the
// reader's normal answer. A broken promise (a round trip that changes the value, a refusal that
// does not name its source) throws BrokenPromise; any other exception, a crash or a sanitizer report
// is a finding too. Under libFuzzer none of these is caught, so each ends the run with the input
// saved.
namespace fuzz {

class BrokenPromise : public std::logic_error {
 public:
    using std::logic_error::logic_error;
};

// The typed layer-file loader, as a "points" and as a shape file. A file it accepts must hold only
// finite numbers, must be accepted by the general reader too (the term creator re-reads layer files
// with it before a save), and must load to the same table again once rewritten in the indented
// layout, as a save rewrites it.
void layer_file(std::string_view data);

// The order-preserving reader: a refusal names the source and where in it; an accepted value nests
// no deeper than the limit.
void json_parse(std::string_view data);

// Reader and writers together: whatever the reader accepts, both layouts write as pure ASCII, read
// back to the same value, and write again to the same bytes.
void json_round_trip(std::string_view data);

// The quiz-set reader, and the catalogue reader on the same input (both read small files through
// the general reader): what they accept is written in the one-line layout and reads back the same.
void quiz_set(std::string_view data);

// The learning record's reader (progress.json): what it accepts is written in the one-line layout
// and reads back to the same record; it then takes a miss and a right answer, whatever its counts,
// and still writes a record that reads back the same; a learner model replayed from it writes a model
// that the model's reader takes back unchanged.
void learning_record(std::string_view data);

// The learner model's reader (the member "model" of progress.json): what it accepts is written in
// the one-line layout and reads back to the same model, also after one more answer to one of its
// terms and to a term it did not know.
void learner_model(std::string_view data);

struct Target {
    std::string_view name;  // also the folder of its corpus and findings below fuzz/
    void (*run)(std::string_view data);
};

inline constexpr std::array<Target, 6> kTargets = {{
    {"layer_file", layer_file},
    {"json_parse", json_parse},
    {"json_round_trip", json_round_trip},
    {"quiz_set", quiz_set},
    {"learning_record", learning_record},
    {"learner_model", learner_model},
}};

}  // namespace fuzz
