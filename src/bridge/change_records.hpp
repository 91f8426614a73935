#pragma once
// The change records that the page sends inside command arguments. The bridge
// only decodes them; the library and session bodies give them meaning.
//
// Each is accepted as a JSON object of its snake_case field names (keys that
// name no field are ignored; a missing required field, a repeated field or a
// value of the wrong type is refused) or as a JSON array of exactly its fields
// in declaration order (an optional field is no exception: it must be there,
// possibly null).

#include <optional>
#include <string>

#include "bridge/decode.hpp"

namespace tandrel::bridge {

struct LibraryCellChange {
    std::string row_id;
    std::string target_install_id;
    bool wants = false;
    std::optional<std::string> source_install_id;
    bool operator==(const LibraryCellChange&) const = default;
};

struct PairShareChange {
    std::string extension_id;
    bool shared = false;
    bool operator==(const PairShareChange&) const = default;
};

struct PairMcpServerChange {
    std::string name;
    bool copied = false;
    bool operator==(const PairMcpServerChange&) const = default;
};

struct PairCoworkSkillChange {
    std::string skill_id;
    bool shared = false;
    bool operator==(const PairCoworkSkillChange&) const = default;
};

struct PairCodeShareChange {
    std::string project_id;
    bool shared = false;
    bool operator==(const PairCodeShareChange&) const = default;
};

struct PairPreferenceChange {
    std::string key;
    std::string scope;
    bool copied = false;
    bool operator==(const PairPreferenceChange&) const = default;
};

struct PairDesktopCodeHistoryChange {
    bool shared = false;
    bool operator==(const PairDesktopCodeHistoryChange&) const = default;
};

#define TANDREL_CHANGE_RECORD_DECODER(Record)            \
    template <>                                          \
    struct Decoder<Record> {                             \
        static Result<Record> decode(const Json& value); \
    };
TANDREL_CHANGE_RECORD_DECODER(LibraryCellChange)
TANDREL_CHANGE_RECORD_DECODER(PairShareChange)
TANDREL_CHANGE_RECORD_DECODER(PairMcpServerChange)
TANDREL_CHANGE_RECORD_DECODER(PairCoworkSkillChange)
TANDREL_CHANGE_RECORD_DECODER(PairCodeShareChange)
TANDREL_CHANGE_RECORD_DECODER(PairPreferenceChange)
TANDREL_CHANGE_RECORD_DECODER(PairDesktopCodeHistoryChange)
#undef TANDREL_CHANGE_RECORD_DECODER

}  // namespace tandrel::bridge
