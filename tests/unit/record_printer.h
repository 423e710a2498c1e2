// Shows a label as its seven fields in test failures, instead of gtest's byte dump.
#pragma once

#include <ostream>

#include "store/label_table.h"

namespace labeldesk {

inline void PrintTo(const LabelRecord& record, std::ostream* out) {
    *out << "{";
    for (Field field : AllFields)
        *out << (field == Field::Code ? "\"" : ", \"") << FieldOf(record, field) << "\"";
    *out << "}";
}

}  // namespace labeldesk
