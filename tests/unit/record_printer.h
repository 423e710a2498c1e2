// Shows a label as its seven fields in test failures, instead of gtest's byte dump.
#pragma once

#include <ostream>

#include "store/label_table.h"

namespace labeldesk {

inline void PrintTo(const LabelRecord& record, std::ostream* out) {
    *out << "{";
    for (int field = 0; field < FieldCount; ++field)
        *out << (field ? ", \"" : "\"") << FieldOf(record, field) << "\"";
    *out << "}";
}

}  // namespace labeldesk
